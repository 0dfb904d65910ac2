/*
 * Opens the client's local stores once at start-up and then serves the sealed token and the last
 * account name from an in-memory QSettings. init() makes the directories, loads or creates the
 * token key (keychain first, owner-only file otherwise) and creates or checks the two JSON boxes.
 * Only then does it fill the shared Storage, so a failed init leaves isInitialized() false. A
 * non-empty test root redirects every directory below it and skips the keychain.
 */
#include "core/utils/StorageUtils.h"

#include "core/error/AppException.h"
#include "core/error/Failure.h"
#include "core/utils/TokenCrypto.h"

#include <QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {
const QString keychainService = QStringLiteral("Brindlow");
const QString keychainKey = QStringLiteral("token-key");
const QString keyFileName = QStringLiteral("token.key");
// A keychain that neither answers nor fails (a prompt nobody sees) must not hold start-up forever.
constexpr std::chrono::seconds keychainPatience(30);

// Shared state filled at the end of a successful init and wiped by resetForTesting; a null
// preferences pointer means not initialized.
struct Storage
{
    std::unique_ptr<QSettings> preferences;
    QByteArray key;
    QString documentsDir;
};

Storage &storage()
{
    static Storage instance;
    return instance;
}

QString &testRoot()
{
    static QString root;
    return root;
}

bool g_fileKeyNoticeShown = false;

QString configDir()
{
    return testRoot().isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                                : testRoot() + QStringLiteral("/config");
}

QString dataDir()
{
    return testRoot().isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                : testRoot() + QStringLiteral("/data");
}

QString documentsDir()
{
    return testRoot().isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                : testRoot() + QStringLiteral("/documents");
}

void ensureDir(const QString &path)
{
    if (path.isEmpty() || !QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw StorageException(QStringLiteral("cannot create directory %1").arg(path));
}

// A box is a small JSON object file; opening creates it when absent.
void openBox(const QString &dir, const QString &name)
{
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".json");
    QFile file(path);
    // A missing box is written as "{}" through QSaveFile, so the file appears only once commit
    // succeeds.
    if (!file.exists()) {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write("{}") != 2 || !out.commit())
            throw StorageException(QStringLiteral("cannot create box %1").arg(name));
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw StorageException(QStringLiteral("cannot open box %1").arg(name));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // An existing box is only checked to hold a JSON object; its contents are read and then
    // dropped.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw StorageException(QStringLiteral("box %1 is unreadable").arg(name));
}

enum class KeychainAnswer { Found, NotFound, Unavailable };

struct KeychainRead
{
    KeychainAnswer answer = KeychainAnswer::Unavailable;
    QByteArray key;
};

// The job lives in the caller's coroutine frame, so auto-delete is switched off to keep QKeychain
// from deleting it after it finishes.
QCoro::Task<bool> runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    // Started from the event loop so that a job failing at once (no D-Bus) is still heard.
    QTimer::singleShot(0, &job, [&job] { job.start(); });
    // Answers false when finished is not emitted within keychainPatience; the job's error is left
    // for the caller to read.
    const auto finished = co_await qCoro(&job, &QKeychain::Job::finished, keychainPatience);
    co_return finished.has_value();
}

QCoro::Task<KeychainRead> readKeychain()
{
    QKeychain::ReadPasswordJob job(keychainService);
    job.setKey(keychainKey);
    KeychainRead read;
    // A timed-out job leaves the answer Unavailable, which makes loadKey fall back to the key
    // file.
    if (!co_await runJob(job))
        co_return read;
    if (job.error() == QKeychain::NoError && job.binaryData().size() == TokenCrypto::keySize) {
        read.answer = KeychainAnswer::Found;
        read.key = job.binaryData();
    } else if (job.error() == QKeychain::EntryNotFound || job.error() == QKeychain::NoError) {
        read.answer = KeychainAnswer::NotFound;
    }
    co_return read;
}

QCoro::Task<bool> writeKeychain(const QByteArray &key)
{
    QKeychain::WritePasswordJob job(keychainService);
    job.setKey(keychainKey);
    job.setBinaryData(key);
    if (!co_await runJob(job))
        co_return false;
    co_return job.error() == QKeychain::NoError;
}

// Used when the keychain is unavailable or refuses a new key, and always when a test root is set.
QByteArray fileKey()
{
    const QString dir = dataDir();
    ensureDir(dir);
    const QString path = dir + QLatin1Char('/') + keyFileName;
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!g_fileKeyNoticeShown) {
        g_fileKeyNoticeShown = true;
        qInfo().noquote() << "No system keychain answered; the token key is kept in" << path << "(owner-only file).";
    }

    QFile file(path);
    if (file.exists()) {
        // Permissions wider than the owner's own read and write are narrowed back to owner-only.
        if (file.permissions() & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser))
            file.setPermissions(ownerOnly);
        if (!file.open(QIODevice::ReadOnly))
            throw StorageException(QStringLiteral("cannot read the token key"));
        const QByteArray key = file.readAll();
        // A file of the wrong length is deleted and replaced by a new key, after which tokens
        // sealed with the old key no longer open.
        if (key.size() == TokenCrypto::keySize)
            return key;
        file.close();
        file.remove();
    }
    const QByteArray key = TokenCrypto::generateKey();
    // Created owner-only from the first byte on, never widened afterwards.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly) || file.write(key) != key.size())
        throw StorageException(QStringLiteral("cannot write the token key"));
    file.close();
    return key;
}

QCoro::Task<QByteArray> loadKey()
{
    // With a test root set, the keychain is never touched and the file key is used straight away.
    if (testRoot().isEmpty()) {
        const KeychainRead read = co_await readKeychain();
        if (read.answer == KeychainAnswer::Found)
            co_return read.key;
        if (read.answer == KeychainAnswer::NotFound) {
            const QByteArray key = TokenCrypto::generateKey();
            // When the keychain refuses the new key, the generated one is dropped and the key
            // comes from the file instead.
            if (co_await writeKeychain(key))
                co_return key;
        }
    }
    co_return fileKey();
}

QSettings &preferences()
{
    auto &prefs = storage().preferences;
    if (!prefs)
        throw StorageException(QStringLiteral("本地存储未初始化"));
    return *prefs;
}

void syncOrThrow(QSettings &settings)
{
    // sync writes the file at once, so a write fault reaches the caller of the save instead of
    // surfacing at some later flush.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw StorageException(QStringLiteral("cannot write the preferences"));
}
}  // namespace

QCoro::Task<void> StorageUtils::init()
{
    // The failure is raised after the catch block. Any std::exception from a step, including the
    // co_awaited key load, becomes one StorageFailure, and its own text goes only to the warning
    // log.
    bool failed = false;
    try {
        if (!TokenCrypto::initialize())
            throw StorageException(QStringLiteral("libsodium failed to start"));

        const QString config = configDir();
        ensureDir(config);
        auto settings = std::make_unique<QSettings>(config + QStringLiteral("/preferences.ini"), QSettings::IniFormat);
        if (settings->status() != QSettings::NoError)
            throw StorageException(QStringLiteral("cannot read the preferences"));
        QByteArray key = co_await loadKey();

        const QString documents = documentsDir();
        ensureDir(documents);
        const QString boxes = documents + QStringLiteral("/Brindlow");
        ensureDir(boxes);
        openBox(boxes, QString::fromLatin1(accountConfigBox));
        openBox(boxes, QString::fromLatin1(deliveryNoteDraftBox));

        // Shared state is assigned only after every step succeeded; a failure before this leaves
        // the previous state untouched.
        auto &state = storage();
        state.preferences = std::move(settings);
        state.key = std::move(key);
        state.documentsDir = boxes;
    } catch (const std::exception &error) {
        qWarning().noquote() << "local storage:" << error.what();
        failed = true;
    }
    if (failed)
        throw StorageFailure(QStringLiteral("本地存储初始化失败"));
}

bool StorageUtils::isInitialized()
{
    return storage().preferences != nullptr;
}

void StorageUtils::saveToken(const QString &token)
{
    QSettings &prefs = preferences();
    // Each save produces a fresh seal with a new random nonce, so the stored text differs even for
    // the same token.
    prefs.setValue(QLatin1String(tokenKey), TokenCrypto::seal(token, storage().key));
    syncOrThrow(prefs);
}

std::optional<QString> StorageUtils::getToken()
{
    QSettings &prefs = preferences();
    // An absent entry and a seal that no longer opens both give nullopt, so callers cannot tell
    // them apart.
    const QVariant stored = prefs.value(QLatin1String(tokenKey));
    if (!stored.isValid())
        return std::nullopt;
    // Sealed under a key that is gone (keychain reset, file lost): as good as no token.
    return TokenCrypto::open(stored.toString(), storage().key);
}

void StorageUtils::clearToken()
{
    QSettings &prefs = preferences();
    prefs.remove(QLatin1String(tokenKey));
    syncOrThrow(prefs);
}

void StorageUtils::saveLastAccount(const QString &account)
{
    QSettings &prefs = preferences();
    prefs.setValue(QLatin1String(lastAccountKey), account);
    syncOrThrow(prefs);
}

std::optional<QString> StorageUtils::getLastAccount()
{
    const QVariant stored = preferences().value(QLatin1String(lastAccountKey));
    if (!stored.isValid())
        return std::nullopt;
    return stored.toString();
}

QString StorageUtils::preferencesFilePath()
{
    return storage().preferences ? storage().preferences->fileName() : QString();
}

QString StorageUtils::boxDirectory()
{
    return storage().documentsDir;
}

void StorageUtils::setRootForTesting(const QString &root)
{
    testRoot() = root;
    resetForTesting();
}

void StorageUtils::resetForTesting()
{
    // The key bytes and the box path are dropped too; g_fileKeyNoticeShown stays set.
    storage() = Storage{};
}
