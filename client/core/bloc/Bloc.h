#pragma once

#include <QCoroTask>
#include <QDebug>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <exception>
#include <functional>
#include <utility>

// The non-template half of every state machine: the Qt signal pages connect to,
// closing, and the injectable delay used by timers (countdowns) so that tests can
// run them in milliseconds.
class BlocBase : public QObject
{
    Q_OBJECT

public:
    using Delay = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    explicit BlocBase(QObject *parent = nullptr);

    bool isClosed() const { return m_closed; }
    // Stops all emission for good; handlers still running finish silently.
    void close();

    // Replaces how the machine waits (for tests: scale or skip the wait).
    void setDelay(Delay delay);
    static Delay defaultDelay();

Q_SIGNALS:
    // A new state was published; read it with state().
    void stateChanged();
    void closed();

protected:
    QCoro::Task<void> delay(std::chrono::milliseconds duration) const;

private:
    bool m_closed = false;
    Delay m_delay;
};

// A state machine over a State value type (e.g. a std::variant of structs with a
// defaulted operator==) and an Event type.
//
// add() starts the event's handler at once; handlers of one machine overlap and
// nothing serialises them, so states are published in the order they are reached.
// A state equal to the current one is not published again.
//
// Handlers are coroutines that may outlive a co_await on a closed machine or on a
// destroyed one: guard `this` with guard() across every co_await, e.g.
//     auto self = guard();
//     auto result = co_await m_repository->load();
//     if (!self) co_return;
template<typename State, typename Event>
class Bloc : public BlocBase
{
public:
    using StateType = State;
    using EventType = Event;
    using Listener = std::function<void(const State &)>;

    explicit Bloc(State initial, QObject *parent = nullptr) : BlocBase(parent), m_state(std::move(initial)) {}

    const State &state() const { return m_state; }

    void add(Event event)
    {
        if (isClosed())
            return;
        // The task is not kept: a QCoro task that is dropped runs on and frees itself.
        _run(std::move(event));
    }

    // Calls listener with each newly published state, for as long as context lives.
    QMetaObject::Connection listen(QObject *context, Listener listener)
    {
        return QObject::connect(this, &BlocBase::stateChanged, context,
                                [this, listener = std::move(listener)] { listener(m_state); });
    }

protected:
    virtual QCoro::Task<void> onEvent(Event event) = 0;

    // Publishes next unless the machine is closed or next equals the current state.
    bool emitState(State next)
    {
        if (isClosed() || next == m_state)
            return false;
        State previous = std::exchange(m_state, std::move(next));
        onTransition(previous, m_state);
        Q_EMIT stateChanged();
        return true;
    }

    // Called for every published state before listeners hear of it.
    virtual void onTransition(const State &previous, const State &next)
    {
        Q_UNUSED(previous);
        Q_UNUSED(next);
    }

    QPointer<BlocBase> guard() { return QPointer<BlocBase>(this); }

private:
    QCoro::Task<void> _run(Event event)
    {
        // Handlers turn failures into states; anything escaping is a bug, and must not
        // vanish silently inside a dropped task.
        try {
            co_await onEvent(std::move(event));
        } catch (const std::exception &error) {
            qWarning().noquote() << "state machine handler raised:" << error.what();
        } catch (...) {
            qWarning().noquote() << "state machine handler raised an unknown error";
        }
    }

    State m_state;
};
