#include "core/error/Failure.h"
#include "core/utils/StorageUtils.h"
#include "data/datasources/local/AuthLocalDatasource.h"
#include "support/Await.h"
#include "support/ResultTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class StorageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void initCreatesBothBoxes();
    void tokenIsSealedInThePreferencesFile();
    void emptyTokenCountsAsNone();
    void clearingTwiceIsHarmless();
    void lastAccountAbsentBeforeAnySave();
    void tokenUnderALostKeyReadsAsAbsent();
    void keyFileIsOwnerOnly();
    void initFailsWhenDocumentsCannotBeCreated();
    void corruptBoxStopsInit();
    void datasourceFailsBeforeInit();

private:
    void _init();
    std::unique_ptr<QTemporaryDir> m_dir;
};

void StorageTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    StorageUtils::setRootForTesting(m_dir->path());
}

void StorageTest::cleanup()
{
    StorageUtils::resetForTesting();
    m_dir.reset();
}

// Start-up waits for init() the same way (TaskUtils::waitFor), so a failing init comes back as the failure.
void StorageTest::_init()
{
    TestAwait::waitFor(StorageUtils::init());
}

void StorageTest::initCreatesBothBoxes()
{
    _init();
    QVERIFY(StorageUtils::isInitialized());
    const QDir boxes(StorageUtils::boxDirectory());
    QVERIFY(boxes.absolutePath().startsWith(m_dir->path() + QStringLiteral("/documents")));
    QVERIFY(boxes.exists(QStringLiteral("account_config.json")));
    QVERIFY(boxes.exists(QStringLiteral("delivery_note_draft.json")));
    // Opening again keeps what is there.
    StorageUtils::resetForTesting();
    _init();
    QVERIFY(StorageUtils::isInitialized());
}

void StorageTest::tokenIsSealedInThePreferencesFile()
{
    _init();
    const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMzgwMDAwMDAwMCJ9.c2lnbmF0dXJlLXZhbHVl");
    StorageUtils::saveToken(token);
    StorageUtils::saveLastAccount(QStringLiteral("13800000000"));
    QCOMPARE(StorageUtils::getToken(), std::optional<QString>(token));

    QFile file(StorageUtils::preferencesFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("jwt_token"));
    for (const QString &piece : token.split(QLatin1Char('.')))
        QVERIFY2(!bytes.contains(piece.toLatin1()), qPrintable(piece));
    QVERIFY(bytes.contains("13800000000"));  // the login name is plain text by design

    // Sealing twice gives different bytes (fresh nonce), both read back.
    const QByteArray first = bytes;
    StorageUtils::saveToken(token);
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() != first);

    // Survives a restart with the same key.
    StorageUtils::resetForTesting();
    _init();
    QCOMPARE(StorageUtils::getToken(), std::optional<QString>(token));
    QCOMPARE(StorageUtils::getLastAccount(), std::optional<QString>(QStringLiteral("13800000000")));
}

void StorageTest::emptyTokenCountsAsNone()
{
    _init();
    AuthLocalDatasource local;
    QVERIFY(!local.hasToken());
    StorageUtils::saveToken(QString());
    QCOMPARE(local.getToken(), std::optional<QString>(QString()));
    QVERIFY(!local.hasToken());
    StorageUtils::saveToken(QStringLiteral("a.b.c"));
    QVERIFY(local.hasToken());
}

void StorageTest::clearingTwiceIsHarmless()
{
    _init();
    AuthLocalDatasource local;
    StorageUtils::saveToken(QStringLiteral("a.b.c"));
    local.clearToken();
    local.clearToken();
    QCOMPARE(StorageUtils::getToken(), std::nullopt);
    QVERIFY(!local.hasToken());
}

void StorageTest::lastAccountAbsentBeforeAnySave()
{
    _init();
    QCOMPARE(StorageUtils::getLastAccount(), std::nullopt);
    StorageUtils::saveLastAccount(QStringLiteral("a@b.cn"));
    StorageUtils::saveLastAccount(QStringLiteral("13900000000"));
    QCOMPARE(StorageUtils::getLastAccount(), std::optional<QString>(QStringLiteral("13900000000")));
}

void StorageTest::tokenUnderALostKeyReadsAsAbsent()
{
    _init();
    StorageUtils::saveToken(QStringLiteral("a.b.c"));
    StorageUtils::resetForTesting();
    QVERIFY(QFile::remove(m_dir->path() + QStringLiteral("/data/token.key")));
    _init();
    QCOMPARE(StorageUtils::getToken(), std::nullopt);
    QVERIFY(!AuthLocalDatasource().hasToken());
    // A new token is sealed under the new key.
    StorageUtils::saveToken(QStringLiteral("d.e.f"));
    QCOMPARE(StorageUtils::getToken(), std::optional<QString>(QStringLiteral("d.e.f")));
}

void StorageTest::keyFileIsOwnerOnly()
{
    _init();
    const QFileInfo key(m_dir->path() + QStringLiteral("/data/token.key"));
    QVERIFY(key.exists());
    QCOMPARE(key.size(), qint64(32));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
                        | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QCOMPARE(key.permissions() & others, QFileDevice::Permissions());
}

void StorageTest::initFailsWhenDocumentsCannotBeCreated()
{
    // A plain file where the documents directory should be.
    QFile blocker(m_dir->path() + QStringLiteral("/documents"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        _init();
        QFAIL("init succeeded");
    } catch (const Failure &failure) {
        QCOMPARE(failure, Failure(StorageFailure(QStringLiteral("本地存储初始化失败"))));
    }
    QVERIFY(!StorageUtils::isInitialized());
}

void StorageTest::corruptBoxStopsInit()
{
    _init();
    const QString box = StorageUtils::boxDirectory() + QStringLiteral("/delivery_note_draft.json");
    StorageUtils::resetForTesting();
    QFile file(box);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("\x00\x01 not a box");
    file.close();
    QVERIFY_THROWS_EXCEPTION(StorageFailure, _init());
}

void StorageTest::datasourceFailsBeforeInit()
{
    AuthLocalDatasource local;
    try {
        local.getToken();
        QFAIL("no failure");
    } catch (const Failure &failure) {
        QCOMPARE(failure, Failure(StorageFailure(QStringLiteral("Token获取失败"))));
    }
    try {
        local.clearToken();
        QFAIL("no failure");
    } catch (const Failure &failure) {
        QCOMPARE(failure, Failure(StorageFailure(QStringLiteral("Token清除失败"))));
    }
    QVERIFY_THROWS_EXCEPTION(StorageFailure, local.hasToken());
}

QTEST_GUILESS_MAIN(StorageTest)
#include "tst_storage.moc"
