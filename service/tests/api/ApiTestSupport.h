#pragma once

#include "Database.h"
#include "TestServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

// A fresh brindlow-server per test (fresh data directory; a fresh database on SQLite or, when the
// PostgreSQL fixture runs, on PostgreSQL), an HTTP client and direct access to the stored rows.
class ApiTest : public ::testing::Test {
public:
    struct Answer {
        int status = 0;
        nlohmann::json body;
        int code() const { return body.value("code", -1); }
        std::string msg() const { return body.value("msg", std::string("<no msg>")); }
    };

protected:
    void SetUp() override;
    void TearDown() override;
    virtual brindlow::testing::TestServerOptions options() const { return {}; }

    Answer post(const std::string& path, const nlohmann::json& body, const std::string& token = "");
    Answer postRaw(const std::string& path, const std::string& body, const std::string& token = "");
    Answer get(const std::string& path, const std::string& token = "");
    Answer put(const std::string& path, const nlohmann::json& body, const std::string& token = "");
    Answer del(const std::string& path, const std::string& token = "");
    Answer getQuery(const std::string& path, const httplib::Params& query, const std::string& token = "");

    // Requests a code for the phone and reads it from the outbox.
    std::string smsCode(const std::string& phone, const std::string& type);
    std::string emailCode(const std::string& email, const std::string& token = "");
    // Registers by phone and answers the token.
    std::string registerPhone(const std::string& phone, const std::string& password = "abc123");
    std::string registerEmail(const std::string& email, const std::string& password = "abc123");
    std::string login(const std::string& account, const std::string& password);

    // Direct read access to the server's database.
    brindlow::service::Database& db();
    long long count(const std::string& sql);

    // Payload of a token.
    static nlohmann::json payload(const std::string& token);

    brindlow::testing::TestServer server;
    std::unique_ptr<httplib::Client> client;

private:
    std::unique_ptr<brindlow::service::Database> m_db;
};

// HTTP 200 with the given envelope code; prints the whole answer otherwise.
::testing::AssertionResult envelopeIs(const char* answerExpr, const char* codeExpr, const ApiTest::Answer& answer,
                                      int code);
#define EXPECT_ENVELOPE(answer, expectedCode) EXPECT_PRED_FORMAT2(envelopeIs, answer, expectedCode)
