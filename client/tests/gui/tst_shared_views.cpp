// The shared views every page relies on: adaptive dialog, message bars, buttons, the Tab chain and the two error
// presentations.
#include "GuiTestSupport.h"
#include "core/error/ErrorHandler.h"
#include "core/error/Failure.h"
#include "core/utils/PlatformMessageUtils.h"
#include "core/utils/PlatformUtils.h"
#include "shared/views/AdaptiveDialog.h"
#include "shared/views/AdaptiveSnackbar.h"
#include "shared/views/MessageBar.h"
#include "shared/views/PlatformButton.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace GuiTest;

class SharedViewsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void adaptiveDialog_outsideClickClosesWithoutValue();
    void adaptiveDialog_buttonsCloseOnlyThroughTheirAction();
    void adaptiveDialog_missingActionsAreDisabled();
    void adaptiveDialog_asyncResult();
    void adaptiveDialog_overWindowNotYetShown();

    void messageBars_stackAndLeaveIndependently();
    void messageBars_placementHugsWindowEdges();
    void snackbar_leavesAfterItsDuration();

    void focusChain_data();
    void focusChain();
    void focusNode_withoutNextKeepsDefaultTab();

    void platformButton_data();
    void platformButton();

    void errorDialog_showsFailureAndCloses_data();
    void errorDialog_showsFailureAndCloses();
    void errorView_showsMessageAndRetries();

private:
    // Host window for every test. Owning it here means cleanup's reset destroys it together with
    // the layouts and line edits that the focus tests parent to it.
    std::unique_ptr<QWidget> m_window;
};

void SharedViewsTest::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 600);
    m_window->show();
    // Bar placement, overlay size and focus all need a mapped window. If exposure fails, the
    // QVERIFY fails the current test function before it runs.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void SharedViewsTest::cleanup()
{
    m_window.reset();
}

// Returns a fixed point in the overlay's own coordinates, so it lands on the dimmed area only
// while the card is centred and kept small. The card-size checks in the outside-click test assert
// exactly that before the point is used.
static QPoint outsideCard(OverlayDialog *dialog)
{
    // A point of the dimmed area, well away from the centred card.
    return QPoint(5, 5);
}

// Closing by a click on the dimmed area must still run the close callback, but with no value, so
// callers can tell a dismissal from an action's result.
void SharedViewsTest::adaptiveDialog_outsideClickClosesWithoutValue()
{
    DialogRecorder dialogs;
    // The outer optional says whether the close callback ran at all; the inner one holds what it
    // passed. Unset means not closed, {nullopt} means dismissed, and {QVariant(true)} means closed
    // by the confirm action.
    std::optional<std::optional<QVariant>> closedWith;
    AdaptiveDialog::show(m_window.get(), QStringLiteral("删除账户"),
                         AdaptiveDialog::textContent(QStringLiteral("确定？")),
                         {{QStringLiteral("取消"), [](OverlayDialog &d) { d.dismiss(); }, false},
                          {QStringLiteral("确认删除"), [](OverlayDialog &d) { d.closeWith(true); }, true}},
                         [&](std::optional<QVariant> value) { closedWith = value; });
    auto *dialog = qobject_cast<OverlayDialog *>(dialogs.latest(QStringLiteral("adaptiveDialog")));
    QVERIFY(dialog);
    // Either form of modality is accepted: a modal dialog or one that is application modal.
    QVERIFY(dialog->isModal() || dialog->windowModality() == Qt::ApplicationModal);
    // Caps on the card size. On the 800x600 host they keep the card clear of the corner that
    // outsideCard uses, which the next check confirms.
    QVERIFY(dialog->card()->width() <= 368);
    QVERIFY(dialog->card()->height() <= 756);
    QVERIFY(!dialog->card()->geometry().contains(outsideCard(dialog)));

    QTest::mouseClick(dialog, Qt::LeftButton, {}, outsideCard(dialog));
    QVERIFY(closedWith.has_value());
    QVERIFY(!closedWith->has_value());
    // open() lists the recorded dialogs still showing. Empty proves the click closed the overlay,
    // not just that the callback ran.
    QVERIFY(dialogs.open().isEmpty());
}

// A button closes the dialog only if its action calls closeWith or dismiss. An action that does
// neither leaves the dialog open and reports nothing.
void SharedViewsTest::adaptiveDialog_buttonsCloseOnlyThroughTheirAction()
{
    DialogRecorder dialogs;
    int pressed = 0;
    std::optional<std::optional<QVariant>> closedWith;
    AdaptiveDialog::show(
        m_window.get(), QStringLiteral("保存成功"), AdaptiveDialog::textContent(QStringLiteral("已保存")),
        {{QStringLiteral("只计数"), [&](OverlayDialog &) { ++pressed; }, false},
         {QStringLiteral("返回列表"), [](OverlayDialog &d) { d.closeWith(QStringLiteral("list")); }, false},
         {QStringLiteral("删除"), [](OverlayDialog &d) { d.closeWith(1); }, true}},
        [&](std::optional<QVariant> value) { closedWith = value; });
    auto *dialog = dialogs.latest(QStringLiteral("adaptiveDialog"));
    QVERIFY(dialog);
    // Action buttons are named actionButton plus their position in the action list, so
    // actionButton2 is the third, destructive action.
    auto *count = dialog->findChild<QPushButton *>(QStringLiteral("actionButton0"));
    auto *back = dialog->findChild<QPushButton *>(QStringLiteral("actionButton1"));
    auto *destructive = dialog->findChild<QPushButton *>(QStringLiteral("actionButton2"));
    QVERIFY(count && back && destructive);
    // The third field of an action (true here) marks it destructive, and only that button gets the
    // #D32F2F colour.
    QVERIFY(destructive->styleSheet().contains(QStringLiteral("#D32F2F")));
    QVERIFY(!back->styleSheet().contains(QStringLiteral("#D32F2F")));

    QTest::mouseClick(count, Qt::LeftButton);
    QCOMPARE(pressed, 1);
    QVERIFY(dialog->isVisible());
    // The counting action ran, yet the dialog is still visible and the close callback was not
    // called.
    QVERIFY(!closedWith.has_value());

    QTest::mouseClick(back, Qt::LeftButton);
    // Both optionals are engaged: the dialog closed, and closed with the value that the back
    // action passed.
    QVERIFY(closedWith.has_value() && closedWith->has_value());
    QCOMPARE(closedWith->value().toString(), QStringLiteral("list"));
}

// Actions given an empty callback are shown but disabled. The dialog can then be left only through
// the dimmed area, which still reports the close.
void SharedViewsTest::adaptiveDialog_missingActionsAreDisabled()
{
    DialogRecorder dialogs;
    bool closed = false;
    AdaptiveDialog::show(m_window.get(), QStringLiteral("处理中"),
                         AdaptiveDialog::textContent(QStringLiteral("请稍候")),
                         {{QStringLiteral("取消"), {}, false}, {QStringLiteral("删除"), {}, true}},
                         [&](std::optional<QVariant>) { closed = true; });
    auto *dialog = dialogs.latest(QStringLiteral("adaptiveDialog"));
    QVERIFY(dialog);
    const auto buttons = dialog->findChildren<QPushButton *>();
    // Exactly two push buttons, one per action, so the loop below covers every button in the
    // dialog.
    QCOMPARE(buttons.size(), 2);
    for (QPushButton *button : buttons) {
        QVERIFY(!button->isEnabled());
        // A disabled button emits no clicked signal, so these clicks must not close the dialog.
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QVERIFY(!closed);
    // Same outside point as outsideCard, in the overlay's coordinates.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(closed);
}

void SharedViewsTest::adaptiveDialog_overWindowNotYetShown()
{
    // Covering a host that was never shown lays it out while it is grabbed; that must not re-enter for ever.
    QWidget hidden;
    // The host is only resized, never shown, before the overlay is attached to it.
    hidden.resize(500, 400);
    DialogRecorder dialogs;
    AdaptiveDialog::show(&hidden, QStringLiteral("提示"), AdaptiveDialog::textContent(QStringLiteral("内容")),
                         {{QStringLiteral("确定"), [](OverlayDialog &d) { d.dismiss(); }, false}}, {});
    auto *dialog = qobject_cast<OverlayDialog *>(dialogs.latest(QStringLiteral("adaptiveDialog")));
    QVERIFY(dialog);
    // Once the host is shown, the overlay must follow it to the host's final size, as the size
    // comparison checks.
    hidden.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hidden));
    QCOMPARE(dialog->size(), hidden.size());
    // Closed explicitly, so no overlay is left open when the local host goes out of scope.
    dialog->dismiss();
}

// showAsync is the coroutine form of show. Awaiting it yields the same optional value that the
// callback form would pass.
void SharedViewsTest::adaptiveDialog_asyncResult()
{
    DialogRecorder dialogs;
    std::optional<std::optional<QVariant>> result;
    // Built outside the coroutine: GCC 12 rejects QStringLiteral inside a coroutine body.
    const QString title = QStringLiteral("确认");
    const QList<AdaptiveDialogAction> actions{{QStringLiteral("确定"), [](OverlayDialog &d) { d.closeWith(42); }}};
    auto caller = [&]() -> QCoro::Task<void> {
        // A null content pointer gives a dialog with a title and actions but no body.
        result = co_await AdaptiveDialog::showAsync(m_window.get(), title, nullptr, actions);
    };
    // The lambda runs until co_await suspends it. While the dialog is open nothing has been
    // assigned, as the next check shows.
    caller();
    QVERIFY(!result.has_value());
    auto *dialog = dialogs.latest(QStringLiteral("adaptiveDialog"));
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("actionButton0")), Qt::LeftButton);
    // Polled with QTRY, because the coroutine's resumption may be delivered through the event loop
    // rather than during the click.
    QTRY_VERIFY(result.has_value());
    // value_or turns a dismissal into an invalid QVariant, whose toInt() is 0, so only the
    // closeWith(42) path passes.
    QCOMPARE(result->value_or(QVariant()).toInt(), 42);
}

// Bars on one window share a single stack, and each bar owns its own timeout. Closing one bar
// early must not disturb the others or their timers.
void SharedViewsTest::messageBars_stackAndLeaveIndependently()
{
    // Timers are queued in this scheduler instead of running on real time, so pending(), delayOf()
    // and fireAll() decide when the bars leave.
    ManualScheduler timers;
    QPointer<MessageBar> first = PlatformMessageUtils::showMessage(m_window.get(), QStringLiteral("第一条"));
    QPointer<MessageBar> second = PlatformMessageUtils::showMessage(m_window.get(), QStringLiteral("第二条"));
    QPointer<MessageBar> third = PlatformMessageUtils::showMessage(m_window.get(), QStringLiteral("第三条"));
    // of() here returns the stack the three bars were already added to, as its count of 3 shows.
    auto *stack = MessageBarStack::of(m_window.get(), MessageBarStack::Placement::Stretched);
    QCOMPARE(stack->bars().size(), 3);
    QCOMPARE(timers.pending(), 3);
    // One timer per bar, and the first one queued carries the 3000 ms display time.
    QCOMPARE(timers.delayOf(0), std::chrono::milliseconds(3000));
    // Stacked, not overlapping: each bar sits above the one shown before it.
    QVERIFY(third->geometry().bottom() < second->geometry().top());
    QVERIFY(second->geometry().bottom() < first->geometry().top());

    auto *close = second->findChild<QPushButton *>(QStringLiteral("closeButton"));
    QCOMPARE(close->text(), QStringLiteral("关闭"));
    // Closing removes the bar from the stack at once, while the widget itself is deleted later.
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(stack->bars().size(), 2);
    QVERIFY(!stack->bars().contains(second.data()));

    // The timers fire afterwards, including the one of the bar already closed: nothing breaks, all are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!second);
    // This also fires the timer of the bar closed above, which must do nothing harmful now that
    // its bar is gone.
    timers.fireAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(stack->bars().isEmpty());
    QVERIFY(!first && !third);
    // An empty stack hides itself rather than leaving an empty strip over the window.
    QVERIFY(stack->isHidden());
}

// A single bar keeps a 20 px gap to the left, right and bottom edges of the window, and keeps it
// after a resize.
void SharedViewsTest::messageBars_placementHugsWindowEdges()
{
    ManualScheduler timers;
    MessageBar *bar = PlatformMessageUtils::showMessage(m_window.get(), QStringLiteral("保存成功"));
    QCOMPARE(bar->message(), QStringLiteral("保存成功"));
    // Bar geometry mapped into window coordinates, since the bar's parent is not the window
    // itself.
    const QRect inWindow(bar->mapTo(m_window.get(), QPoint(0, 0)), bar->size());
    QCOMPARE(inWindow.left(), 20);
    // QRect::right() is the last pixel inside the rectangle, hence the +1. On the 800 px window, a
    // right() of 779 gives 800 - 780 = 20.
    QCOMPARE(m_window->width() - (inWindow.right() + 1), 20);
    QCOMPARE(m_window->height() - (inWindow.bottom() + 1), 20);

    // After the resize, the bar has to be re-placed against the new edges.
    m_window->resize(1000, 700);
    const QRect resized(bar->mapTo(m_window.get(), QPoint(0, 0)), bar->size());
    QCOMPARE(m_window->width() - (resized.right() + 1), 20);
    QCOMPARE(m_window->height() - (resized.bottom() + 1), 20);
}

void SharedViewsTest::snackbar_leavesAfterItsDuration()
{
    ManualScheduler timers;
    QPointer<MessageBar> bar = AdaptiveSnackbar::show(m_window.get(), QStringLiteral("已添加"));
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(timers.pending(), 1);
    timers.fireAll();
    // Accepts either a bar already deleted (QPointer null) or one still alive but marked removed.
    QVERIFY(!bar || bar->isRemoved());
}

// Rows give a key, modifiers and where focus must end. Tab, Backtab with Shift and Tab with Shift
// all follow the chain forward to third; a printable key leaves focus where it is.
void SharedViewsTest::focusChain_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expectedFocus");
    QTest::newRow("Tab moves forward") << int(Qt::Key_Tab) << int(Qt::NoModifier) << QStringLiteral("third");
    QTest::newRow("Shift+Tab moves forward too")
        << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << QStringLiteral("third");
    QTest::newRow("Shift with Tab key moves forward")
        << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << QStringLiteral("third");
    QTest::newRow("other keys stay in the field") << int(Qt::Key_A) << int(Qt::NoModifier) << QStringLiteral("first");
}

void SharedViewsTest::focusChain()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expectedFocus);

    // A layout parented to the window installs itself there, and it is destroyed with the window
    // in cleanup.
    auto *layout = new QVBoxLayout(m_window.get());
    // Widget order first, second, third; the chain skips "second" to show the chain, not the order, decides.
    auto *first = new QLineEdit(m_window.get());
    auto *second = new QLineEdit(m_window.get());
    auto *third = new QLineEdit(m_window.get());
    first->setObjectName(QStringLiteral("first"));
    second->setObjectName(QStringLiteral("second"));
    third->setObjectName(QStringLiteral("third"));
    for (QLineEdit *edit : {first, second, third})
        layout->addWidget(edit);
    // The chain follows this list, not widget order, so after first comes third and second is
    // skipped.
    PlatformUtils::chainFocus({first, third});
    m_window->activateWindow();
    first->setFocus();
    // Focus arrives only after the window activation is processed, hence the polling compare.
    QTRY_COMPARE(QApplication::focusWidget(), first);

    // The data table stores the key and modifiers as int; they are cast back here.
    QTest::keyClick(first, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::focusWidget()->objectName(), expectedFocus);
}

void SharedViewsTest::focusNode_withoutNextKeepsDefaultTab()
{
    auto *layout = new QVBoxLayout(m_window.get());
    auto *only = new QLineEdit(m_window.get());
    auto *after = new QLineEdit(m_window.get());
    layout->addWidget(only);
    layout->addWidget(after);
    // A null next widget: the node adds no jump of its own for Tab.
    PlatformUtils::getWindowsFocusNode(only, nullptr);
    m_window->activateWindow();
    only->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), only);
    // The key is left to Qt, whose Tab goes to the next widget in tab order.
    QTest::keyClick(only, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
}

// Columns: the primary flag, the ButtonSize stored as int, and fragments the stylesheet must
// contain. Outlined buttons get a #0078D7 border, primary buttons a #0078D7 fill, and padding
// grows with size.
void SharedViewsTest::platformButton_data()
{
    QTest::addColumn<bool>("primary");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("padding");
    QTest::addColumn<QString>("look");
    QTest::newRow("small outlined") << false << int(ButtonSize::small) << QStringLiteral("padding: 6px 12px")
                                    << QStringLiteral("border: 1px solid #0078D7");
    QTest::newRow("medium primary") << true << int(ButtonSize::medium) << QStringLiteral("padding: 8px 16px")
                                    << QStringLiteral("background-color: #0078D7");
    QTest::newRow("large primary") << true << int(ButtonSize::large) << QStringLiteral("padding: 10px 20px")
                                   << QStringLiteral("background-color: #0078D7");
}

void SharedViewsTest::platformButton()
{
    QFETCH(bool, primary);
    QFETCH(int, size);
    QFETCH(QString, padding);
    QFETCH(QString, look);

    int presses = 0;
    // Arguments: label, press action, primary flag and size.
    PlatformButton button(
        QStringLiteral("保存"), [&] { ++presses; }, primary, ButtonSize(size));
    QVERIFY(button.styleSheet().contains(padding));
    QVERIFY(button.styleSheet().contains(look));
    // Square corners for every size and both looks.
    QVERIFY(button.styleSheet().contains(QStringLiteral("border-radius: 0px")));
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(presses, 1);

    // While an operation runs, pages pass no action: the button is disabled and ignores clicks.
    button.setOnPressed({});
    QVERIFY(!button.isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(presses, 1);
}

// Two ways of closing the error dialog, which both must leave no dialog open: its 确定 button and a
// click on the dimmed area.
void SharedViewsTest::errorDialog_showsFailureAndCloses_data()
{
    QTest::addColumn<bool>("byOutsideClick");
    QTest::newRow("确定") << false;
    QTest::newRow("click outside") << true;
}

void SharedViewsTest::errorDialog_showsFailureAndCloses()
{
    QFETCH(bool, byOutsideClick);
    DialogRecorder dialogs;
    // A business failure shows a fixed title, a non-empty icon, and its message prefixed with 提示：.
    ErrorHandler::showErrorDialog(m_window.get(), BusinessFailure(QStringLiteral("请先选择账户")));
    auto *dialog = qobject_cast<OverlayDialog *>(dialogs.latest(QStringLiteral("errorDialog")));
    QVERIFY(dialog);
    auto *title = dialog->findChild<QLabel *>(QStringLiteral("titleLabel"));
    QCOMPARE(title->text(), QStringLiteral("操作失败"));
    QVERIFY(title->styleSheet().contains(QStringLiteral("color")));
    QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("errorIcon"))->pixmap().isNull());
    // The failure's message appears with the 提示： prefix, exactly as the label text shows.
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("messageLabel"))->text(), QStringLiteral("提示：请先选择账户"));
    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
    QCOMPARE(ok->text(), QStringLiteral("确定"));

    if (byOutsideClick)
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    else
        QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(dialogs.open().isEmpty());
}

void SharedViewsTest::errorView_showsMessageAndRetries()
{
    int retries = 0;
    // buildErrorView returns a widget with no parent, owned here by the unique_ptr.
    std::unique_ptr<QWidget> view(ErrorHandler::buildErrorView(
        NetworkFailure(QStringLiteral("网络连接失败，请检查WiFi/网线")), [&] { ++retries; }));
    auto *message = view->findChild<QLabel *>(QStringLiteral("messageLabel"));
    QCOMPARE(message->text(), QStringLiteral("网络连接失败，请检查WiFi/网线"));
    // Message font size is checked in pixels, not points.
    QCOMPARE(message->font().pixelSize(), 16);
    auto *retry = view->findChild<PlatformButton *>(QStringLiteral("retryButton"));
    QCOMPARE(retry->text(), QStringLiteral("重试"));
    // The retry button uses the non-primary, outlined look.
    QVERIFY(!retry->isPrimary());
    QTest::mouseClick(retry, Qt::LeftButton);
    // Each retry click runs the callback exactly once.
    QCOMPARE(retries, 1);
}

QTEST_MAIN(SharedViewsTest)
#include "tst_shared_views.moc"
