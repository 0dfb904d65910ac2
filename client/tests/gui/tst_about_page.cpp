// The about page: support contact copy, the QR stand-in and the web-site link.
#include "GuiTestSupport.h"
#include "core/config/BuildSettings.h"
#include "features/about/AboutPage.h"
#include "shared/views/MessageBar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace GuiTest;

// Each test builds its own page at 900 by 900 and checks it without an application root.
class AboutPageTest : public QObject
{
    Q_OBJECT

private slots:
    void content();
    void copyPutsContactOnClipboard();
    void websiteLink_data();
    void websiteLink();
};

void AboutPageTest::content()
{
    AboutPage page;
    page.resize(900, 900);
    page.show();
    // The version text is compared to a fixed string, so it must change whenever the build version
    // does.
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("versionLabel"))->text(), QStringLiteral("版本 1.0.7"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("supportContactLabel"))->text(), BuildSettings::supportContact());
    // No image is shipped behind the QR path: the grey stand-in is shown, at full size.
    auto *fallback = page.findChild<QWidget *>(QStringLiteral("qrFallback"));
    QVERIFY(fallback);
    QCOMPARE(fallback->size(), QSize(260, 260));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("qrFallbackText"))->text(), QStringLiteral("微信二维码"));
}

void AboutPageTest::copyPutsContactOnClipboard()
{
    // Created before the page so the message bar's delayed work goes into the list and the bar is
    // still there to be counted.
    ManualScheduler timers;
    AboutPage page;
    page.resize(900, 900);
    page.show();
    // The clipboard is emptied first, so equality proves the button's own copy.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("copyButton")), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), BuildSettings::supportContact());
    const auto bars = MessageBarStack::of(&page, MessageBarStack::Placement::Stretched)->bars();
    QCOMPARE(bars.size(), 1);
    QVERIFY(bars.first()->isVisible());
}

void AboutPageTest::websiteLink_data()
{
    QTest::addColumn<bool>("browserOpens");
    QTest::newRow("opened") << true;
    QTest::newRow("opening fails") << false;
}

void AboutPageTest::websiteLink()
{
    QFETCH(bool, browserOpens);
    ManualScheduler timers;
    // No real browser is started; the constructor argument decides whether opening reports
    // success.
    UrlLauncherRecorder browser(browserOpens);
    AboutPage page;
    page.resize(900, 900);
    page.show();
    page.openWebsite();
    QCOMPARE(browser.opened(), QList<QUrl>{BuildSettings::websiteUrl()});
    const auto bars = MessageBarStack::of(&page, MessageBarStack::Placement::BottomCentre)->bars();
    // A successful open shows no bar at all.
    if (browserOpens) {
        QVERIFY(bars.isEmpty());
        return;
    }
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars.first()->message(), QStringLiteral("无法打开链接：") + BuildSettings::websiteUrl().toString());
    // Firing the queued tasks runs the bar's timed removal, after which the stack is empty.
    timers.fireAll();
    QVERIFY(MessageBarStack::of(&page, MessageBarStack::Placement::BottomCentre)->bars().isEmpty());
}

QTEST_MAIN(AboutPageTest)
#include "tst_about_page.moc"
