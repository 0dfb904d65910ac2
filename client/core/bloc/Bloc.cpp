#include "core/bloc/Bloc.h"

#include <QCoroTimer>

BlocBase::BlocBase(QObject *parent) : QObject(parent), m_delay(defaultDelay()) {}

void BlocBase::close()
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT closed();
}

void BlocBase::setDelay(Delay delay)
{
    m_delay = delay ? std::move(delay) : defaultDelay();
}

BlocBase::Delay BlocBase::defaultDelay()
{
    return [](std::chrono::milliseconds duration) -> QCoro::Task<void> { co_await QCoro::sleepFor(duration); };
}

QCoro::Task<void> BlocBase::delay(std::chrono::milliseconds duration) const
{
    // Copy first: the machine may be gone by the time the wait ends.
    Delay wait = m_delay;
    co_await wait(duration);
}
