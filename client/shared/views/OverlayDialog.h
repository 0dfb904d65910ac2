#pragma once

#include <QDialog>
#include <QPixmap>
#include <QVariant>

#include <optional>

class QFrame;
class QVBoxLayout;

// A modal dialog drawn as a card over a dimmed copy of its window. The dimmed area is part of the dialog, which is
// how a click "outside" the card can be noticed and, where wanted, close the dialog without a value.
class OverlayDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OverlayDialog(QWidget *context, QSize maximumCardSize = QSize(368, 756));

    QFrame *card() const { return m_card; }
    QVBoxLayout *cardLayout() const { return m_cardLayout; }

    void setDismissOnOutsideClick(bool dismiss) { m_dismissOnOutsideClick = dismiss; }
    bool dismissOnOutsideClick() const { return m_dismissOnOutsideClick; }

    // Closes the dialog with a value (accepted).
    void closeWith(const QVariant &value = QVariant());
    // Closes the dialog without a value (rejected).
    void dismiss();

    // The value the dialog was closed with; empty when it was dismissed or is still open.
    std::optional<QVariant> value() const { return m_value; }

    // Opens the dialog (non-blocking, modal); deletes itself after closing.
    void openModal();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _coverHost();

    QWidget *m_host = nullptr;
    QPixmap m_backdrop;
    bool m_covering = false;
    QFrame *m_card = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
    bool m_dismissOnOutsideClick = true;
    std::optional<QVariant> m_value;
};
