#pragma once

#include <mutex>
#include <string>

namespace brindlow::service {

struct Settings;

struct CodeMessage {
    enum class Channel { sms, email };
    Channel channel;
    std::string target;  // phone or e-mail
    std::string purpose; // "login" or "register"
    std::string code;
};

// Sends verification codes: e-mail through SMTP and phones through the SMS gateway when they are
// configured; otherwise the code goes to the outbox (a log line and <data dir>/outbox.log), which
// is how a local installation and the tests read codes.
class CodeDelivery {
public:
    CodeDelivery(const Settings& settings, std::string dataDir);
    virtual ~CodeDelivery() = default;

    // Throws std::runtime_error when a configured channel fails.
    virtual void deliver(const CodeMessage& message);

    std::string outboxPath() const { return m_dataDir + "/outbox.log"; }

private:
    void toOutbox(const CodeMessage& message);
    void bySmtp(const CodeMessage& message);
    void bySmsGateway(const CodeMessage& message);

    std::string m_smtpUrl, m_smtpUser, m_smtpPassword, m_smtpFrom;
    std::string m_smsUrl, m_smsToken;
    std::string m_dataDir;
    std::mutex m_outboxMutex;
};

} // namespace brindlow::service
