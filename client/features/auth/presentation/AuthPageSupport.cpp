/*
 * Helpers shared by the auth pages: finding the AuthBloc, telling whether a page is on top of its
 * navigator, and a submit button that swaps its caption for a spinning white ring while busy. The
 * ring lives inside the button, created hidden by submitButton and shown or hidden by
 * setSubmitBusy. It animates from its own timer only while visible.
 */
#include "features/auth/presentation/AuthPageSupport.h"

#include "app/BrindlowApp.h"
#include "app/Navigator.h"
#include "features/auth/bloc/AuthBloc.h"
#include "features/auth/presentation/AuthStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimerEvent>

#include <stdexcept>

namespace {

// A small white ring turning on the blue button while its operation runs.
class WhiteRing : public QWidget
{
public:
    explicit WhiteRing(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt arc angles are in sixteenths of a degree. Drawing a 270-degree arc from a negated,
        // growing start angle turns it clockwise.
        p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
    }
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_timer)
            return;
        // Turning 15 degrees every 40 ms gives a full turn in 24 ticks, about 960 ms.
        m_angle = (m_angle + 15) % 360;
        update();
    }
    void showEvent(QShowEvent *) override
    {
        // Starting only when no timer is running keeps repeated shows from stacking timers. Hiding
        // kills the timer and zeroes the id, so the next show restarts it.
        if (!m_timer)
            m_timer = startTimer(40);
    }
    void hideEvent(QHideEvent *) override
    {
        if (m_timer)
            killTimer(m_timer);
        m_timer = 0;
    }

private:
    int m_angle = 0;
    int m_timer = 0;
};

} // namespace

namespace AuthPageSupport {

AuthBloc &blocOr(AuthBloc *bloc)
{
    if (bloc)
        return *bloc;
    BrindlowApp *app = BrindlowApp::instance();
    // A page built outside the application has nothing to sign in with; its route shows the error view instead.
    if (!app)
        throw std::runtime_error("AuthBloc is not available outside the application");
    return app->bloc<AuthBloc>();
}

bool isTopPage(const QWidget *page)
{
    const Navigator *navigator = Navigator::of(page);
    // A page with no navigator counts as on top; a navigator that does not hold the page gives
    // false.
    if (!navigator || !navigator->contains(page))
        return !navigator;
    return navigator->currentPage() == page;
}

QPushButton *submitButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setFixedHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(AuthStyle::filledButtonStyle(12));
    // A layout inside the button lets the ring sit centred over the caption area.
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *ring = new WhiteRing(button);
    ring->setObjectName(QStringLiteral("progressRing"));
    ring->setFixedSize(22, 22);
    ring->hide();
    layout->addWidget(ring, 0, Qt::AlignCenter);
    return button;
}

void setSubmitBusy(QPushButton *button, const QString &caption, bool busy)
{
    // Busy clears the text so only the ring shows. Leaving busy needs the caption passed again to
    // restore it.
    button->setText(busy ? QString() : caption);
    button->setEnabled(!busy);
    button->setProperty("busy", busy);
    // Repolishing makes style rules that depend on the "busy" property take effect at once.
    button->style()->unpolish(button);
    button->style()->polish(button);
    // The ring is found by object name, so buttons not made by submitButton only get the text and
    // enabled changes.
    if (auto *ring = button->findChild<QWidget *>(QStringLiteral("progressRing")))
        ring->setVisible(busy);
}

} // namespace AuthPageSupport
