#pragma once

#include <QCoroTask>
#include <QDebug>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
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
    // The same, carrying the published state itself (a const State of the machine's type):
    // a listener that adds an event may cause a newer state before the listeners after it
    // run, and those must still hear of this one.
    void published(std::shared_ptr<const void> state);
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

    // Calls listener with each newly published state, in the order published, for as long as
    // context lives.
    QMetaObject::Connection listen(QObject *context, Listener listener)
    {
        return QObject::connect(this, &BlocBase::published, context,
                                [listener = std::move(listener)](const std::shared_ptr<const void> &state) {
                                    listener(*std::static_pointer_cast<const State>(state));
                                });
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
        // A state published by a listener (through an event it adds) waits until every listener
        // has heard of this one, so that all of them hear every state, in the order published.
        m_undelivered.push_back(std::make_shared<const State>(m_state));
        if (m_delivering)
            return true;
        m_delivering = true;
        const QPointer<BlocBase> self(this);
        while (self && !m_undelivered.empty()) {
            const std::shared_ptr<const void> state = std::move(m_undelivered.front());
            m_undelivered.pop_front();
            Q_EMIT stateChanged();
            if (self)
                Q_EMIT this->published(state);
        }
        if (self)
            m_delivering = false;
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
    std::deque<std::shared_ptr<const State>> m_undelivered;
    bool m_delivering = false;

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
