#include "CodeDelivery.h"

#include "Log.h"
#include "Settings.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace brindlow::service {

namespace {

const char* channelName(CodeMessage::Channel channel)
{
    return channel == CodeMessage::Channel::sms ? "sms" : "email";
}

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct ReadState {
    std::string data;
    std::size_t offset = 0;
};

std::size_t readPayload(char* buffer, std::size_t size, std::size_t count, void* user)
{
    auto* state = static_cast<ReadState*>(user);
    const std::size_t room = size * count;
    const std::size_t left = state->data.size() - state->offset;
    const std::size_t n = left < room ? left : room;
    std::memcpy(buffer, state->data.data() + state->offset, n);
    state->offset += n;
    return n;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

} // namespace

CodeDelivery::CodeDelivery(const Settings& settings, std::string dataDir)
    : m_smtpUrl(settings.smtpUrl)
    , m_smtpUser(settings.smtpUser)
    , m_smtpPassword(settings.smtpPassword)
    , m_smtpFrom(settings.smtpFrom)
    , m_smsUrl(settings.smsGatewayUrl)
    , m_smsToken(settings.smsGatewayToken)
    , m_dataDir(std::move(dataDir))
{
}

void CodeDelivery::deliver(const CodeMessage& message)
{
    if (message.channel == CodeMessage::Channel::email && !m_smtpUrl.empty())
        bySmtp(message);
    else if (message.channel == CodeMessage::Channel::sms && !m_smsUrl.empty())
        bySmsGateway(message);
    else
        toOutbox(message);
}

void CodeDelivery::toOutbox(const CodeMessage& message)
{
    const std::string line = utcNow() + "\t" + channelName(message.channel) + "\t" + message.target + "\t"
                             + message.purpose + "\t" + message.code;
    log::line("outbox: " + line);
    std::lock_guard lock(m_outboxMutex);
    std::ofstream out(outboxPath(), std::ios::app);
    out << line << '\n';
    out.flush();
    if (!out)
        throw std::runtime_error("cannot write " + outboxPath());
}

void CodeDelivery::bySmtp(const CodeMessage& message)
{
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw std::runtime_error("curl_easy_init failed");
    ReadState payload;
    payload.data = "From: " + m_smtpFrom + "\r\nTo: " + message.target
                   + "\r\nSubject: =?UTF-8?B?QnJpbmRsb3cg6aqM6K+B56CB?=\r\n"
                     "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n"
                     "您的验证码是 "
                   + message.code + "，5分钟内有效。如非本人操作，请忽略本邮件。\r\n";
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + message.target + ">").c_str());
    curl_easy_setopt(curl.get(), CURLOPT_URL, m_smtpUrl.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!m_smtpUser.empty()) {
        curl_easy_setopt(curl.get(), CURLOPT_USERNAME, m_smtpUser.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, m_smtpPassword.c_str());
    }
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, ("<" + m_smtpFrom + ">").c_str());
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &payload);
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 20L);
    const CURLcode rc = curl_easy_perform(curl.get());
    curl_slist_free_all(recipients);
    if (rc != CURLE_OK)
        throw std::runtime_error(std::string("SMTP delivery failed: ") + curl_easy_strerror(rc));
    log::line(std::string("e-mail code sent by SMTP (purpose ") + message.purpose + ")");
}

void CodeDelivery::bySmsGateway(const CodeMessage& message)
{
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw std::runtime_error("curl_easy_init failed");
    const std::string body =
        nlohmann::json{{"phone", message.target}, {"code", message.code}, {"purpose", message.purpose}}.dump();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    const std::string auth = "Authorization: Bearer " + m_smsToken;
    if (!m_smsToken.empty())
        headers = curl_slist_append(headers, auth.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_URL, m_smsUrl.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 20L);
    const CURLcode rc = curl_easy_perform(curl.get());
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    if (rc != CURLE_OK)
        throw std::runtime_error(std::string("SMS gateway failed: ") + curl_easy_strerror(rc));
    if (status < 200 || status > 299)
        throw std::runtime_error("SMS gateway answered HTTP " + std::to_string(status));
    log::line(std::string("SMS code sent by the gateway (purpose ") + message.purpose + ")");
}

} // namespace brindlow::service
