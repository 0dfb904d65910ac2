#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// The local persistence of the client: the preferences store (token and last
// login name) and the box store under the documents directory.
//
// The token is never kept as clear text: it is sealed with a per-user key held by
// the platform keychain (or, where none answers, by a 0600 file in the data dir).
//
// Every operation but init() needs init() to have completed; they are synchronous
// because the preferences map is held in memory. Single reads and writes raise
// StorageException on a fault; AuthLocalDatasource turns that into a Failure.
class StorageUtils
{
public:
    StorageUtils() = delete;

    static constexpr const char *tokenKey = "jwt_token";
    static constexpr const char *lastAccountKey = "last_account";
    static constexpr const char *accountConfigBox = "account_config";
    static constexpr const char *deliveryNoteDraftBox = "delivery_note_draft";

    // Raises StorageFailure "本地存储初始化失败" when any store cannot be opened.
    static QCoro::Task<void> init();
    static bool isInitialized();

    static void saveToken(const QString &token);
    static std::optional<QString> getToken();
    static void clearToken();

    static void saveLastAccount(const QString &account);
    static std::optional<QString> getLastAccount();

    // The preferences file (for tests and diagnostics).
    static QString preferencesFilePath();
    static QString boxDirectory();

    // Tests: keep every file under root (config/, data/, documents/), never touch the
    // platform keychain, and forget the opened stores. Pass an empty root to go back.
    static void setRootForTesting(const QString &root);
    // Forgets the opened stores so that init() runs from scratch.
    static void resetForTesting();
};
