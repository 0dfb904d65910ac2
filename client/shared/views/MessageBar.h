#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;
class QVBoxLayout;

// A transient bar with a message and a close button, laid over a window above all pages.
class MessageBar : public QFrame
{
    Q_OBJECT
public:
    enum class Kind { Success, Plain };

    MessageBar(const QString &message, const QString &closeText, Kind kind, QWidget *parent = nullptr);

    QString message() const;
    bool isRemoved() const { return m_removed; }

    // Takes the bar off the window. Later calls (a timer that fires after the close button) do nothing.
    void remove();

signals:
    void removed();

private:
    QLabel *m_label = nullptr;
    bool m_removed = false;
};

// The column of bars of one window. Bars stack upwards from the bottom edge, newest on top of the column, and each
// leaves independently.
class MessageBarStack : public QWidget
{
    Q_OBJECT
public:
    enum class Placement {
        Stretched, // 20 from the left, right and bottom edges
        BottomCentre // natural width, centred, 20 from the bottom edge
    };

    // The stack of `context`'s window for that placement, created on first use.
    static MessageBarStack *of(QWidget *context, Placement placement);

    void addBar(MessageBar *bar);
    QList<MessageBar *> bars() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MessageBarStack(QWidget *window, Placement placement);
    void _relayout();

    QWidget *m_window;
    Placement m_placement;
    QVBoxLayout *m_layout;
};
