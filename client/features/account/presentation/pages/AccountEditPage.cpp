/*
 * Form page that creates an account when built without one and edits the given one otherwise. It
 * sends create, edit and delete events to the shared AccountBloc and reacts to its states. The
 * header and form are built once, and _layoutForm moves the same eleven blocks between two columns
 * and one as the width crosses kWideLayoutMinWidth. While the bloc loads, inputs are disabled and
 * the save button shows a ring. Success dialogs lead to _close, which emits finished once and then
 * pops the navigator or ends a hosting dialog. Amounts kept in thousandths of a yuan are shown in
 * yuan.
 */
#include "features/account/presentation/pages/AccountEditPage.h"

#include "app/Navigator.h"
#include "core/config/AppTheme.h"
#include "core/error/ErrorHandler.h"
#include "features/account/bloc/AccountBloc.h"
#include "shared/mixins/FormValidationMixin.h"
#include "shared/views/AdaptiveDialog.h"
#include "shared/views/OverlayDialog.h"
#include "shared/views/ProgressRing.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>

#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Minutes only: a creation time read with seconds is shown without them, and times picked here
// always have zero seconds.
const QString kDateTimePattern = QStringLiteral("yyyy-MM-dd HH:mm");
// Greys the fields that edit mode makes read-only.
const QString kReadOnlyStyle = QStringLiteral("QLineEdit { background-color: #F3F3F3; color: #555555; }");

QString fixed(double value, int decimals)
{
    // Example: fixed(3, 2) gives "3.00" and fixed(5000 / 1000.0, 3) gives "5.000".
    return QString::number(value, 'f', decimals);
}

QLineEdit *makeEdit(const QString &objectName, const QString &hint)
{
    // Created without a parent; it is adopted when fieldBlock or the time row puts it into a
    // layout.
    auto *edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(32);
    return edit;
}

QLabel *noteLabel(const QString &text)
{
    auto *label = new QLabel(text);
    AppTheme::applyTextStyle(label, AppTheme::TextStyle::Caption);
    label->setWordWrap(true);
    return label;
}

// A field: its label, the input row, an optional note and the line where its check message appears.
QWidget *fieldBlock(const QString &labelText, QWidget *input, const QString &note = QString(),
                    QWidget *container = nullptr)
{
    auto *block = new QWidget;
    // showCheck uses the "Block" and "Error" suffixes to find a field's block and its message
    // line, and _resetForNewAccount uses "Error" to find every message line. All three depend on
    // these names.
    block->setObjectName(input->objectName() + QStringLiteral("Block"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *label = new QLabel(labelText, block);
    label->setObjectName(input->objectName() + QStringLiteral("Label"));
    AppTheme::applyTextStyle(label, AppTheme::TextStyle::BodyStrong);
    layout->addWidget(label);
    // The time field passes its row widget here so the calendar button sits beside it, while every
    // name still comes from the field.
    layout->addWidget(container ? container : input);
    if (!note.isEmpty())
        layout->addWidget(noteLabel(note));
    auto *error = new QLabel(block);
    error->setObjectName(input->objectName() + QStringLiteral("Error"));
    error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppTheme::errorColor().name()));
    // Hidden until a check reports a message.
    error->hide();
    layout->addWidget(error);
    return block;
}

// Shows a check's message under its field (or hides the line); true when the field is valid.
bool showCheck(QWidget *input, const std::optional<QString> &message)
{
    // Walks up the parents until one is named like a block. For createTimeField the direct parent
    // is the row widget, whose name does not end in Block, so the walk takes one more step.
    QWidget *block = input->parentWidget();
    while (block && !block->objectName().endsWith(QStringLiteral("Block")))
        block = block->parentWidget();
    // A field outside any block still reports its validity, just without a message shown.
    if (!block)
        return !message;
    auto *error = block->findChild<QLabel *>(input->objectName() + QStringLiteral("Error"));
    if (error) {
        error->setText(message.value_or(QString()));
        error->setVisible(message.has_value());
    }
    return !message;
}


// The "取消" / "确定" row of the date and time pickers; "确定" closes the dialog with the picked value.
void addPickerButtons(OverlayDialog *dialog, std::function<QVariant()> picked)
{
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog->card());
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *ok = new QPushButton(QStringLiteral("确定"), dialog->card());
    ok->setObjectName(QStringLiteral("okButton"));
    AppTheme::applyPrimaryButtonStyle(ok);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    dialog->cardLayout()->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::dismiss);
    // picked runs only when 确定 is clicked, so it reads the picker's value at that moment. The
    // finished handlers later read that value back through dialog->value().
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, picked = std::move(picked)] { dialog->closeWith(picked()); });
}

} // namespace

AccountEditPage::AccountEditPage(AccountBloc &bloc, std::optional<Account> account, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_account(std::move(account))
{
    setObjectName(QStringLiteral("accountEditPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Order matters: the header's delete and cancel buttons and the form's blocks must exist
    // before _initState fills the fields and _layoutForm places the blocks and toggles those
    // buttons.
    _buildHeader();
    _buildForm();
    _initState();
    // Later width changes reach _layoutForm through resizeEvent.
    _layoutForm(width() >= kWideLayoutMinWidth);

    m_bloc.listen(this, [this](const AccountState &state) { _onState(state); });
    // The bloc is shared, so a request started elsewhere may already be running; the controls
    // start out matching that.
    _applyLoading(std::holds_alternative<AccountLoading>(m_bloc.state()));
}

AccountEditPage::~AccountEditPage() = default;

void AccountEditPage::_buildHeader()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("headerBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);

    auto *accent = new QFrame(bar);
    accent->setFixedSize(4, 20);
    accent->setStyleSheet(QStringLiteral("background-color: %1;").arg(AppTheme::accentColor().name()));
    row->addWidget(accent);

    m_title = new QLabel(isEditMode() ? QStringLiteral("编辑账户") : QStringLiteral("新增账户"), bar);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    AppTheme::applyTextStyle(m_title, AppTheme::TextStyle::Subtitle);
    row->addWidget(m_title);
    row->addStretch(1);

    // Edit mode gets two delete controls, a text button and an icon button. _layoutForm shows the
    // text one only in the wide layout and the icon one only in the narrow layout.
    if (isEditMode()) {
        const QString red = AppTheme::errorColor().name();
        m_deleteButton = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("删除账户"), bar);
        m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
        m_deleteButton->setFlat(true);
        m_deleteButton->setCursor(Qt::PointingHandCursor);
        m_deleteButton->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 10px; }").arg(red));
        connect(m_deleteButton, &QPushButton::clicked, this, &AccountEditPage::_confirmDeleteAccount);
        row->addWidget(m_deleteButton);

        m_deleteIconButton = new QToolButton(bar);
        m_deleteIconButton->setObjectName(QStringLiteral("deleteIconButton"));
        m_deleteIconButton->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
        m_deleteIconButton->setToolTip(QStringLiteral("删除账户"));
        m_deleteIconButton->setAutoRaise(true);
        m_deleteIconButton->setCursor(Qt::PointingHandCursor);
        connect(m_deleteIconButton, &QToolButton::clicked, this, &AccountEditPage::_confirmDeleteAccount);
        row->addWidget(m_deleteIconButton);
    }

    m_saveButton = new QPushButton(QStringLiteral("保存"), bar);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    AppTheme::applyPrimaryButtonStyle(m_saveButton);
    m_saveButton->setMinimumWidth(72);
    // A layout inside the button centres the ring over it; _applyLoading clears the button text so
    // the ring shows alone.
    auto *saveLayout = new QHBoxLayout(m_saveButton);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    m_saveRing = new ProgressRing(m_saveButton);
    m_saveRing->setObjectName(QStringLiteral("saveProgress"));
    m_saveRing->setFixedSize(16, 16);
    m_saveRing->setStyleSheet(QStringLiteral("color: white;"));
    m_saveRing->hide();
    saveLayout->addWidget(m_saveRing, 0, Qt::AlignCenter);
    connect(m_saveButton, &QPushButton::clicked, this, &AccountEditPage::_submitAccount);
    row->addWidget(m_saveButton);

    m_cancelButton = new QPushButton(QStringLiteral("取消"), bar);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    AppTheme::applyCancelButtonStyle(m_cancelButton);
    // Cancelling closes with false, unlike the true that the success dialogs pass.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { _close(false); });
    row->addWidget(m_cancelButton);

    layout()->addWidget(bar);
}

void AccountEditPage::_buildForm()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("accountForm"));
    m_grid = new QGridLayout(m_form);
    m_grid->setContentsMargins(16, 8, 16, 16);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(12);

    const bool edit = isEditMode();

    m_accountType = new QComboBox;
    m_accountType->setObjectName(QStringLiteral("accountTypeCombo"));
    // Each item carries its type code as data. _initState looks it up with findData and
    // _submitAccount reads it with currentData.
    m_accountType->addItem(Account::accountTypeName(1), 1);
    m_accountType->addItem(Account::accountTypeName(2), 2);
    m_accountType->setMinimumHeight(32);
    m_accountName = makeEdit(QStringLiteral("accountNameEdit"), QStringLiteral("如：中信建投-主账户"));
    m_initialFund = makeEdit(QStringLiteral("initialFundEdit"), QStringLiteral("如：10000.00"));

    // The creation time is only ever picked, never typed.
    auto *timeRow = new QWidget;
    timeRow->setObjectName(QStringLiteral("createTimeFieldRow"));
    auto *timeLayout = new QHBoxLayout(timeRow);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->setSpacing(4);
    m_createTimeField = makeEdit(QStringLiteral("createTimeField"), QString());
    m_createTimeField->setReadOnly(true);
    timeLayout->addWidget(m_createTimeField, 1);
    // Only create mode gets the calendar button, so an account's creation time cannot be changed
    // while editing.
    if (!edit) {
        m_calendarButton = new QToolButton;
        m_calendarButton->setObjectName(QStringLiteral("calendarButton"));
        m_calendarButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        m_calendarButton->setToolTip(QStringLiteral("选择创建时间"));
        m_calendarButton->setCursor(Qt::PointingHandCursor);
        connect(m_calendarButton, &QToolButton::clicked, this, &AccountEditPage::_selectCreateTime);
        timeLayout->addWidget(m_calendarButton);
    }

    m_stampDutyRate = makeEdit(QStringLiteral("stampDutyRateEdit"),
                               QStringLiteral("如：0.50（即卖出收取成交金额的0.00005）"));
    m_commissionRate = makeEdit(QStringLiteral("commissionRateEdit"), QStringLiteral("如：3.00（即万3）"));
    m_minCommission = makeEdit(QStringLiteral("minCommissionEdit"), QStringLiteral("如：5.00"));
    m_brokerage = makeEdit(QStringLiteral("brokerageEdit"), QStringLiteral("如：招商证券"));
    m_remark = makeEdit(QStringLiteral("remarkEdit"), QStringLiteral("如：用于A股交易"));

    if (edit) {
        // The initial fund is fixed once the account exists. _validate skips it in edit mode, and
        // _submitAccount sends whatever the field parses back to.
        m_initialFund->setReadOnly(true);
        m_initialFund->setStyleSheet(kReadOnlyStyle);
        m_createTimeField->setStyleSheet(kReadOnlyStyle);
    }

    // The block holds the row of field and calendar button.
    auto *timeBlock = fieldBlock(edit ? QStringLiteral("创建时间") : QStringLiteral("创建时间 *"), m_createTimeField,
                                 QString(), timeRow);

    auto *caption = new QWidget;
    caption->setObjectName(QStringLiteral("commissionCaption"));
    auto *captionRow = new QHBoxLayout(caption);
    captionRow->setContentsMargins(0, 8, 0, 0);
    auto *wallet = new QLabel(caption);
    wallet->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(16, 16));
    captionRow->addWidget(wallet);
    auto *captionText = new QLabel(QStringLiteral("佣金配置"), caption);
    AppTheme::applyTextStyle(captionText, AppTheme::TextStyle::Subtitle);
    captionRow->addWidget(captionText);
    captionRow->addStretch(1);

    auto *info = new QFrame;
    info->setObjectName(QStringLiteral("feeInfoBox"));
    info->setStyleSheet(QStringLiteral("QFrame#feeInfoBox { background-color: #EFF6FC; border: 1px solid #C7E0F4; }"));
    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(12, 10, 12, 10);
    auto *infoTitle = new QLabel(QStringLiteral("费率说明"), info);
    AppTheme::applyTextStyle(infoTitle, AppTheme::TextStyle::BodyStrong);
    infoLayout->addWidget(infoTitle);
    for (const QString &line : {QStringLiteral("1. 手续费 = 成交金额 × 费率（不足最低手续费时按最低收取）；"),
                                QStringLiteral("2. 印花税 = 卖出金额 × 印花税率（国家固定收取，买入无）；"),
                                QStringLiteral("3. 证管费(万0.2)、经手费(万0.341)、过户费(万0.1)等已包含在费率中。")}) {
        auto *label = new QLabel(line, info);
        label->setWordWrap(true);
        AppTheme::applyTextStyle(label, AppTheme::TextStyle::Caption);
        infoLayout->addWidget(label);
    }

    // The index pairs in _layoutForm refer to the order of this list: 0 type, 1 name, 2 fund, 3
    // time, 4 stamp duty, 5 caption, 6 commission, 7 minimum, 8 brokerage, 9 remark, 10 info box.
    m_blocks = {
        fieldBlock(QStringLiteral("账户类型 *"), m_accountType),
        fieldBlock(QStringLiteral("账户名称 *"), m_accountName),
        fieldBlock(edit ? QStringLiteral("初始资金（元）") : QStringLiteral("初始资金（元）*"), m_initialFund),
        timeBlock,
        fieldBlock(QStringLiteral("印花税率（万分之）*"), m_stampDutyRate,
                   QStringLiteral("卖出时收取，计算公式：成交金额 × 印花税率")),
        caption,
        fieldBlock(QStringLiteral("交易费率（万分之）*"), m_commissionRate),
        fieldBlock(QStringLiteral("最低收取（元）*"), m_minCommission,
                   QStringLiteral("手续费不足最低值时，按最低值收取")),
        fieldBlock(QStringLiteral("券商名称（可选）"), m_brokerage),
        fieldBlock(QStringLiteral("备注（可选）"), m_remark),
        info,
    };
    // Parenting to the form up front ties every block's lifetime to it, including while
    // _layoutForm has taken the blocks out of the grid.
    for (QWidget *block : std::as_const(m_blocks))
        block->setParent(m_form);

    scroll->setWidget(m_form);
    layout()->addWidget(scroll);
}

void AccountEditPage::_initState()
{
    if (!m_account) {
        // Create-mode defaults are in yuan and per ten thousand; the creation time starts as now.
        m_initialFund->setText(QStringLiteral("10000.00"));
        m_commissionRate->setText(QStringLiteral("3.00"));
        m_minCommission->setText(QStringLiteral("5.00"));
        m_stampDutyRate->setText(QStringLiteral("5.00"));
        m_createTime = QDateTime::currentMSecsSinceEpoch();
    } else {
        const Account &a = *m_account;
        m_accountName->setText(a.accountName);
        m_brokerage->setText(a.brokerage.value_or(QString()));
        // Stored in thousandths of a yuan, so 10000000 shows as "10000.000". Three decimals keep
        // the smallest unit visible.
        m_initialFund->setText(fixed(a.initialFund / 1000.0, 3));
        m_commissionRate->setText(fixed(a.commissionRate, 2));
        m_minCommission->setText(fixed(a.minCommission / 1000.0, 3));
        m_remark->setText(a.remark.value_or(QString()));
        m_stampDutyRate->setText(fixed(a.stampDutyRate, 2));
        // findData returns -1 for a code that is neither 1 nor 2. That clears the selection, so
        // _validate asks for a type.
        const int typeIndex = m_accountType->findData(a.accountType);
        m_accountType->setCurrentIndex(typeIndex);
        // The account's own creation time, or now when it has none or it does not read as one.
        const QDateTime created =
            a.createTime ? QDateTime::fromString(*a.createTime, QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QDateTime();
        // The stored format includes seconds. Text in any other format parses as invalid and falls
        // back to now.
        m_createTime = created.isValid() ? created.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    }
    _showCreateTime();
}

void AccountEditPage::_showCreateTime()
{
    // Converted to local time. No value shows an empty field, which _validate in create mode
    // reports as missing.
    m_createTimeField->setText(
        m_createTime ? QDateTime::fromMSecsSinceEpoch(*m_createTime, Qt::LocalTime).toString(kDateTimePattern)
                     : QString());
}

void AccountEditPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Lays the form out again only when the width crosses the threshold, not on every resize.
    const bool wide = event->size().width() >= kWideLayoutMinWidth;
    if (wide != m_wide)
        _layoutForm(wide);
}

void AccountEditPage::_layoutForm(bool wide)
{
    m_wide = wide;
    // Every block is taken out first, so each layout starts from an empty grid.
    for (QWidget *block : std::as_const(m_blocks))
        m_grid->removeWidget(block);
    // Pairs share a row in the wide layout (first named on the left); in the narrow one every block has its own.
    const QList<QList<int>> rows = {{0, 1}, {2, 3}, {4}, {5}, {6, 7}, {8, 9}, {10}};
    // Wide example: pair {0, 1} fills grid row 0 across both columns, and single {4} spans both
    // columns of its own row, giving 7 rows in all. The narrow layout gives 11 rows in one column.
    int gridRow = 0;
    for (const QList<int> &row : rows) {
        if (wide && row.size() == 2) {
            m_grid->addWidget(m_blocks.at(row.at(0)), gridRow, 0, Qt::AlignTop);
            m_grid->addWidget(m_blocks.at(row.at(1)), gridRow, 1, Qt::AlignTop);
            ++gridRow;
            continue;
        }
        // In the wide layout a single block spans two columns. In the narrow layout pairs fall
        // through here too, and each block takes the next row.
        for (int index : row)
            m_grid->addWidget(m_blocks.at(index), gridRow++, 0, 1, wide ? 2 : 1);
    }
    m_grid->setColumnStretch(0, 1);
    // Column 1 stretches only in the wide layout; in the narrow one it stays empty.
    m_grid->setColumnStretch(1, wide ? 1 : 0);
    // A stretching row after the last block keeps the blocks at the top.
    m_grid->setRowStretch(gridRow, 1);

    if (m_deleteButton)
        m_deleteButton->setVisible(wide);
    if (m_deleteIconButton)
        m_deleteIconButton->setVisible(!wide);
    m_cancelButton->setVisible(wide);
}

bool AccountEditPage::_validate()
{
    // Combining with &= rather than && means no check is skipped after an earlier one fails. The
    // type check fails only at index -1, which _initState sets for an unknown type.
    bool ok = true;
    // Every check runs so that every message shows at once.
    ok &= showCheck(m_accountType, m_accountType->currentIndex() < 0
                                       ? std::optional<QString>(QStringLiteral("请选择账户类型"))
                                       : std::nullopt);
    ok &= showCheck(m_accountName,
                    FormValidationMixin::validateRequired(m_accountName->text(), QStringLiteral("请输入账户名称")));
    // Edit mode skips the fund and time checks, since neither field can be changed there.
    if (!isEditMode()) {
        ok &= showCheck(m_initialFund, FormValidationMixin::validateAmount(m_initialFund->text()));
        ok &= showCheck(m_createTimeField, FormValidationMixin::validateRequired(m_createTimeField->text(),
                                                                                 QStringLiteral("请选择创建时间")));
    }
    ok &= showCheck(m_stampDutyRate, FormValidationMixin::validatePositiveNumber(m_stampDutyRate->text()));
    ok &= showCheck(m_commissionRate, FormValidationMixin::validatePositiveNumber(m_commissionRate->text()));
    ok &= showCheck(m_minCommission, FormValidationMixin::validateNonNegativeNumber(m_minCommission->text()));
    return ok;
}

void AccountEditPage::_submitAccount()
{
    if (!_validate())
        return;
    const QString name = m_accountName->text().trimmed();
    const QString brokerage = m_brokerage->text().trimmed();
    const QString remarkText = m_remark->text().trimmed();
    // A remark that is empty after trimming is sent as absent rather than as empty text.
    const std::optional<QString> remark = remarkText.isEmpty() ? std::nullopt : std::optional<QString>(remarkText);
    // In edit mode the read-only fund is not checked; a text that does not read as a number keeps the account's.
    const double initialFund = FormValidationMixin::parseDecimal(m_initialFund->text())
                                   .value_or(m_account ? m_account->initialFund / 1000.0 : 0.0);
    const double commissionRate = FormValidationMixin::parseDecimal(m_commissionRate->text()).value_or(0.0);
    // Example: "5.00" becomes 5000 thousandths of a yuan. The initial fund stays in yuan, the unit
    // the repository takes it in, and rates pass through per ten thousand.
    const double minCommission = FormValidationMixin::parseDecimal(m_minCommission->text()).value_or(0.0) * 1000.0;
    const double stampDutyRate = FormValidationMixin::parseDecimal(m_stampDutyRate->text()).value_or(0.0);
    const int accountType = m_accountType->currentData().toInt();
    // The time travels as the decimal text of milliseconds, which AccountBloc parses back; with no
    // picked time, the current time is used.
    const QString createTime = QString::number(m_createTime.value_or(QDateTime::currentMSecsSinceEpoch()));

    // Create and edit carry the same fields; edit names the account too.
    auto withFields = [&](auto event) {
        event.accountName = name;
        event.brokerage = brokerage;
        event.initialFund = initialFund;
        event.commissionRate = commissionRate;
        event.minCommission = minCommission;
        event.remark = remark;
        event.accountType = accountType;
        event.createTime = createTime;
        event.stampDutyRate = stampDutyRate;
        return event;
    };
    // withFields is a generic lambda, so the same assignments fill both event types; edit adds the
    // id through a designated initializer.
    if (!m_account)
        m_bloc.add(withFields(AccountCreateEvent{}));
    else
        m_bloc.add(withFields(AccountEditEvent{.id = m_account->id}));
}

void AccountEditPage::_confirmDeleteAccount()
{
    if (!m_account)
        return;
    // Copied out so the delete action carries only the id.
    const qint64 id = m_account->id;
    auto *dialog = AdaptiveDialog::show(
        this, QStringLiteral("确认删除账户"),
        AdaptiveDialog::textContent(QStringLiteral("确定要删除账户「") + m_account->accountName + QStringLiteral("」吗？")),
        {AdaptiveDialogAction{QStringLiteral("取消"), [](OverlayDialog &d) { d.dismiss(); }, false},
         AdaptiveDialogAction{QStringLiteral("确认删除"),
                              [this, id](OverlayDialog &d) {
                                  d.closeWith(true);
                                  // Set when the delete is sent, so _onState shows the delete
                                  // result instead of the generic success dialog for the next
                                  // success state.
                                  m_deleting = true;
                                  m_bloc.add(AccountDeleteEvent{id});
                              },
                              true}});
    dialog->setObjectName(QStringLiteral("deleteAccountDialog"));
    // Appended so the title keeps its existing style and only turns red.
    if (auto *title = dialog->findChild<QLabel *>(QStringLiteral("titleLabel")))
        title->setStyleSheet(title->styleSheet() + QStringLiteral("color: %1;").arg(AppTheme::errorColor().name()));
}

void AccountEditPage::_selectCreateTime()
{
    const QDate today = QDate::currentDate();
    const QDateTime chosen = m_createTime ? QDateTime::fromMSecsSinceEpoch(*m_createTime, Qt::LocalTime)
                                          : QDateTime::currentDateTime();

    auto *dialog = new OverlayDialog(this, QSize(368, 756));
    dialog->setObjectName(QStringLiteral("datePickerDialog"));
    auto *calendar = new QCalendarWidget(dialog->card());
    calendar->setObjectName(QStringLiteral("datePicker"));
    // Dates run from the start of 2000 to today; a stored time in the future is shown as today.
    calendar->setMinimumDate(QDate(2000, 1, 1));
    calendar->setMaximumDate(today);
    calendar->setSelectedDate(std::min(chosen.date(), today));
    dialog->cardLayout()->addWidget(calendar);
    addPickerButtons(dialog, [calendar] { return QVariant(calendar->selectedDate()); });
    // A date alone does not finish the choice. Once 确定 gives a QDate, _pickTime asks for the time
    // of day in a second dialog.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (const auto value = dialog->value(); value && value->canConvert<QDate>())
            _pickTime(value->toDate());
    });
    dialog->openModal();
}

void AccountEditPage::_pickTime(QDate day)
{
    // Starts from the stored hour and minute, or from the current ones when none is stored.
    const QDateTime chosen = m_createTime ? QDateTime::fromMSecsSinceEpoch(*m_createTime, Qt::LocalTime)
                                          : QDateTime::currentDateTime();
    auto *dialog = new OverlayDialog(this, QSize(368, 756));
    dialog->setObjectName(QStringLiteral("timePickerDialog"));
    auto *time = new QTimeEdit(QTime(chosen.time().hour(), chosen.time().minute()), dialog->card());
    time->setObjectName(QStringLiteral("timePicker"));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    dialog->cardLayout()->addWidget(time);
    addPickerButtons(dialog, [time] { return QVariant(time->time()); });
    connect(dialog, &QDialog::finished, this, [this, dialog, day] {
        const auto value = dialog->value();
        if (!value || !value->canConvert<QTime>())
            return;
        const QTime picked = value->toTime();
        // The picked day and time are combined in local time with zero seconds. m_createTime
        // changes only at this point.
        m_createTime = QDateTime(day, QTime(picked.hour(), picked.minute(), 0), Qt::LocalTime).toMSecsSinceEpoch();
        _showCreateTime();
    });
    dialog->openModal();
}

// Serves 继续新增. The account type and creation time are kept, the text fields return to the
// create-mode defaults, and every message line is hidden.
void AccountEditPage::_resetForNewAccount()
{
    m_accountName->clear();
    m_brokerage->clear();
    m_remark->clear();
    m_initialFund->setText(QStringLiteral("10000.00"));
    m_commissionRate->setText(QStringLiteral("3.00"));
    m_minCommission->setText(QStringLiteral("5.00"));
    m_stampDutyRate->setText(QStringLiteral("5.00"));
    for (QLabel *error : m_form->findChildren<QLabel *>()) {
        if (error->objectName().endsWith(QStringLiteral("Error")))
            error->hide();
    }
}

void AccountEditPage::_onState(const AccountState &state)
{
    // Loading is applied first, even after closing has begun, so the controls follow every state.
    _applyLoading(std::holds_alternative<AccountLoading>(state));
    // After _close has run, further states from the shared bloc open no more dialogs.
    if (m_closing)
        return;

    if (const auto *success = std::get_if<AccountOperationSuccess>(&state)) {
        // The flag set by the delete action selects the delete dialog. It is cleared here, so a
        // later success gets the generic one.
        if (m_deleting) {
            m_deleting = false;
            AdaptiveDialog::show(this, QStringLiteral("删除成功"), AdaptiveDialog::textContent(QStringLiteral("账户已成功删除")),
                                 {AdaptiveDialogAction{QStringLiteral("确认"),
                                                       [this](OverlayDialog &d) {
                                                           d.closeWith(true);
                                                           _close(true);
                                                       },
                                                       false}})
                ->setObjectName(QStringLiteral("deleteSuccessDialog"));
            return;
        }
        QList<AdaptiveDialogAction> actions{AdaptiveDialogAction{QStringLiteral("返回列表"),
                                                                 [this](OverlayDialog &d) {
                                                                     d.closeWith(true);
                                                                     _close(true);
                                                                 },
                                                                 false}};
        // Only create mode offers 继续新增, which keeps the page open and resets the form for another
        // account.
        if (!isEditMode()) {
            actions.append(AdaptiveDialogAction{QStringLiteral("继续新增"),
                                                [this](OverlayDialog &d) {
                                                    d.closeWith(false);
                                                    _resetForNewAccount();
                                                },
                                                false});
        }
        AdaptiveDialog::show(this, QStringLiteral("操作成功"), AdaptiveDialog::textContent(success->message), actions)
            ->setObjectName(QStringLiteral("successDialog"));
    } else if (const auto *failure = std::get_if<AccountFailure>(&state)) {
        // A failure also ends a pending delete, so the next success is not taken for one.
        m_deleting = false;
        ErrorHandler::showErrorDialog(this, failure->failure);
    }
}

void AccountEditPage::_applyLoading(bool loading)
{
    // Disabled together while loading, so nothing changes under a request in flight.
    for (QWidget *input : std::initializer_list<QWidget *>{m_accountType, m_accountName, m_initialFund,
                                                           m_createTimeField, m_stampDutyRate, m_commissionRate,
                                                           m_minCommission, m_brokerage, m_remark})
        input->setEnabled(!loading);
    if (m_calendarButton)
        m_calendarButton->setEnabled(!loading);
    if (m_deleteButton)
        m_deleteButton->setEnabled(!loading);
    if (m_deleteIconButton)
        m_deleteIconButton->setEnabled(!loading);
    m_saveButton->setEnabled(!loading);
    // Emptied so the ring alone shows inside the button.
    m_saveButton->setText(loading ? QString() : QStringLiteral("保存"));
    m_saveRing->setVisible(loading);
}

void AccountEditPage::_close(bool result)
{
    if (m_closing)
        return;
    // Set before finished is emitted, so a second call, such as one from a handler reacting to
    // finished, returns at once.
    m_closing = true;
    Q_EMIT finished(result);
    // Pops only when this page is the navigator's current one. Otherwise, when the top-level
    // window is a dialog, that dialog is ended with Accepted or Rejected to match the result.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->currentPage() == this) {
        navigator->pop();
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(window()); dialog && static_cast<QWidget *>(dialog) != this)
        dialog->done(result ? QDialog::Accepted : QDialog::Rejected);
}
