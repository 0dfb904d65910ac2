// The segmented switch: clicks select a part and report it once, an inert or disabled switch ignores them, and the
// highlight slides to the chosen part (driven by the animation's clock, never by waiting).
#include "shared/views/SegmentedSwitch.h"

#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <memory>

class SegmentedSwitchTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clickSelectsAndReportsOnce();
    void ignoresClicks_data();
    void ignoresClicks();
    void highlightSlidesToTheChosenPart();

private:
    std::unique_ptr<SegmentedSwitch> m_switch;
};

void SegmentedSwitchTest::init()
{
    m_switch = std::make_unique<SegmentedSwitch>(
        QStringList{QStringLiteral("1月"), QStringLiteral("3月"), QStringLiteral("6月")});
    m_switch->resize(360, 46);
    m_switch->show();
    m_switch->layout()->activate();
    QVERIFY(QTest::qWaitForWindowExposed(m_switch.get()));
}

void SegmentedSwitchTest::cleanup()
{
    m_switch.reset();
}

void SegmentedSwitchTest::clickSelectsAndReportsOnce()
{
    QSignalSpy changed(m_switch.get(), &SegmentedSwitch::currentChanged);
    QSignalSpy activated(m_switch.get(), &SegmentedSwitch::activated);
    QCOMPARE(m_switch->currentIndex(), 0);

    QTest::mouseClick(m_switch->part(2), Qt::LeftButton);
    QCOMPARE(m_switch->currentIndex(), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), 2);
    QCOMPARE(activated.count(), 1);
    // Only the selected part is blue.
    QVERIFY(m_switch->part(2)->styleSheet().contains(QStringLiteral("#1565C0")));
    QVERIFY(!m_switch->part(0)->styleSheet().contains(QStringLiteral("#1565C0")));

    // The selected part again: no change, but still reported as activated.
    QTest::mouseClick(m_switch->part(2), Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.last().first().toInt(), 2);
}

void SegmentedSwitchTest::ignoresClicks_data()
{
    QTest::addColumn<bool>("inert");
    QTest::newRow("inert (busy page)") << true;
    QTest::newRow("disabled") << false;
}

void SegmentedSwitchTest::ignoresClicks()
{
    QFETCH(bool, inert);
    QSignalSpy changed(m_switch.get(), &SegmentedSwitch::currentChanged);
    QSignalSpy activated(m_switch.get(), &SegmentedSwitch::activated);
    if (inert)
        m_switch->setInert(true);
    else
        m_switch->setEnabled(false);

    QTest::mouseClick(m_switch->part(1), Qt::LeftButton);
    QCOMPARE(m_switch->currentIndex(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(activated.count(), 0);
    QCOMPARE(m_switch->animation()->state(), QAbstractAnimation::Stopped);

    m_switch->setInert(false);
    m_switch->setEnabled(true);
    QTest::mouseClick(m_switch->part(1), Qt::LeftButton);
    QCOMPARE(m_switch->currentIndex(), 1);
    QCOMPARE(changed.count(), 1);
}

void SegmentedSwitchTest::highlightSlidesToTheChosenPart()
{
    const QRectF first(m_switch->part(0)->geometry());
    const QRectF second(m_switch->part(1)->geometry());
    const QRectF third(m_switch->part(2)->geometry());
    QCOMPARE(m_switch->highlightRect(), first);

    m_switch->setAnimationDuration(180);
    QCOMPARE(m_switch->animation()->duration(), 180);
    QTest::mouseClick(m_switch->part(2), Qt::LeftButton);
    QCOMPARE(m_switch->animation()->state(), QAbstractAnimation::Running);
    QCOMPARE(m_switch->highlightRect(), first); // it starts where it was

    m_switch->animation()->setCurrentTime(60);
    const QRectF midway = m_switch->highlightRect();
    QVERIFY2(midway.left() > first.left() && midway.left() < third.left(), qPrintable(QString::number(midway.left())));

    // Choosing another part mid-slide turns back from where the highlight is, without a jump.
    QTest::mouseClick(m_switch->part(1), Qt::LeftButton);
    QCOMPARE(m_switch->highlightRect(), midway);
    m_switch->animation()->setCurrentTime(180);
    QCOMPARE(m_switch->animation()->state(), QAbstractAnimation::Stopped);
    QCOMPARE(m_switch->highlightRect(), second);

    // Without a duration the highlight moves at once.
    m_switch->setAnimationDuration(0);
    m_switch->setCurrentIndex(2);
    QCOMPARE(m_switch->highlightRect(), third);
}

QTEST_MAIN(SegmentedSwitchTest)
#include "tst_segmented_switch.moc"
