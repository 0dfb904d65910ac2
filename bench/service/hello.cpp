// A bare cpp-httplib route with the service's transport settings: the yardstick that the
// service's own routes are measured against.
#include <httplib.h>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    const int port = argc > 1 ? std::atoi(argv[1]) : 18687;
    httplib::Server server;
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(1000);
    server.new_task_queue = [] { return new httplib::ThreadPool(8); };
    server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"code":200,"msg":"ok","data":"hello"})", "application/json");
    });
    std::cout << "hello on 127.0.0.1:" << port << std::endl;
    return server.listen("127.0.0.1", port) ? 0 : 1;
}
