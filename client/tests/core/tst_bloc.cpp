#include "core/bloc/Bloc.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include <variant>

using namespace std::chrono_literals;

namespace {
struct Idle
{
    bool operator==(const Idle &) const = default;
};
struct Loading
{
    bool operator==(const Loading &) const = default;
};
struct Loaded
{
    QString value;
    bool operator==(const Loaded &) const = default;
};
struct Ticking
{
    int remaining = 0;
    bool operator==(const Ticking &) const = default;
};
using TestState = std::variant<Idle, Loading, Loaded, Ticking>;

struct LoadEvent
{
    QString value;
    int waitMs;  // how long the "service" takes
};
struct SetEvent
{
    TestState state;
};
struct CountdownEvent
{
    int from;
};
using TestEvent = std::variant<LoadEvent, SetEvent, CountdownEvent>;

QString describe(const TestState &state)
{
    return std::visit(
        [](const auto &s) -> QString {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Idle>)
                return QStringLiteral("Idle");
            else if constexpr (std::is_same_v<S, Loading>)
                return QStringLiteral("Loading");
            else if constexpr (std::is_same_v<S, Loaded>)
                return QStringLiteral("Loaded(%1)").arg(s.value);
            else
                return QStringLiteral("Ticking(%1)").arg(s.remaining);
        },
        state);
}

// A tiny machine with the shape of the real ones: a loading handler that waits for an
// answer, an event that sets a state directly, and a countdown on the injected delay.
class TestBloc : public Bloc<TestState, TestEvent>
{
public:
    TestBloc() : Bloc(Idle{}) {}

    int answersSeen = 0;
    static inline int orphanedAnswers = 0;  // answers whose machine was gone: kept outside it

protected:
    QCoro::Task<void> onEvent(TestEvent event) override
    {
        if (auto *load = std::get_if<LoadEvent>(&event)) {
            auto self = guard();
            emitState(Loading{});
            co_await delay(std::chrono::milliseconds(load->waitMs));
            if (!self) {
                ++orphanedAnswers;
                co_return;
            }
            ++answersSeen;
            emitState(Loaded{load->value});
        } else if (auto *set = std::get_if<SetEvent>(&event)) {
            emitState(set->state);
        } else if (auto *countdown = std::get_if<CountdownEvent>(&event)) {
            auto self = guard();
            int remaining = countdown->from;
            emitState(Ticking{remaining});
            while (remaining > 0) {
                co_await delay(1s);
                if (!self)
                    co_return;
                emitState(Ticking{--remaining});
            }
        }
    }
};

// Answers arrive when the test says so: a wait of N ms ends when release(N) is called.
class Gate : public QObject
{
    Q_OBJECT
public:
    BlocBase::Delay delay()
    {
        QPointer<Gate> gate(this);
        return [gate](std::chrono::milliseconds duration) -> QCoro::Task<void> {
            while (gate) {
                const auto released = co_await qCoro(gate.data(), &Gate::released);
                if (released == int(duration.count()))
                    co_return;
            }
        };
    }
Q_SIGNALS:
    void released(int ms);
};

struct Recorder
{
    QStringList states;
    void attach(TestBloc &bloc, QObject *context)
    {
        bloc.listen(context, [this](const TestState &state) { states << describe(state); });
    }
};
}  // namespace

class BlocTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void overlappingHandlersPublishInArrivalOrder();
    void equalStatesAreNotRepublished();
    void aListenerAddingAnEventHidesNoStateFromLaterListeners();
    void closeStopsAllEmission();
    void listenerStopsWhenItsContextDies();
    void handlerOutlivingItsMachineDoesNothing();
    void injectedDelayRunsTheCountdownFast();
};

void BlocTest::overlappingHandlersPublishInArrivalOrder()
{
    TestBloc bloc;
    Gate gate;
    bloc.setDelay(gate.delay());
    QObject page;
    Recorder recorder;
    recorder.attach(bloc, &page);

    bloc.add(LoadEvent{QStringLiteral("first"), 1});
    bloc.add(LoadEvent{QStringLiteral("second"), 2});  // starts at once, while the first still waits
    Q_EMIT gate.released(2);
    QTRY_COMPARE(bloc.answersSeen, 1);
    Q_EMIT gate.released(1);
    QTRY_COMPARE(bloc.answersSeen, 2);

    // The second Loading equals the current state and is not published again.
    QCOMPARE(recorder.states,
             QStringList({QStringLiteral("Loading"), QStringLiteral("Loaded(second)"), QStringLiteral("Loaded(first)")}));
    QCOMPARE(bloc.state(), TestState(Loaded{QStringLiteral("first")}));
}

void BlocTest::equalStatesAreNotRepublished()
{
    TestBloc bloc;
    QSignalSpy spy(&bloc, &BlocBase::stateChanged);
    bloc.add(SetEvent{Idle{}});  // equal to the initial state
    QCOMPARE(spy.count(), 0);
    bloc.add(SetEvent{Loaded{QStringLiteral("x")}});
    bloc.add(SetEvent{Loaded{QStringLiteral("x")}});
    QCOMPARE(spy.count(), 1);
    bloc.add(SetEvent{Loaded{QStringLiteral("y")}});  // same kind, other field: a new state
    bloc.add(SetEvent{Ticking{3}});
    bloc.add(SetEvent{Ticking{3}});
    QCOMPARE(spy.count(), 3);
}

// A page that reloads as soon as it hears of a success (its handler publishes Loading at once)
// must not keep the pages listening after it from hearing of that success.
void BlocTest::aListenerAddingAnEventHidesNoStateFromLaterListeners()
{
    TestBloc bloc;
    QObject page;
    QStringList first;
    bloc.listen(&page, [&](const TestState &state) {
        first << describe(state);
        if (state == TestState(Loaded{QStringLiteral("saved")}))
            bloc.add(SetEvent{Ticking{1}});
    });
    Recorder later;
    later.attach(bloc, &page);

    bloc.add(SetEvent{Loaded{QStringLiteral("saved")}});
    const QStringList expected{QStringLiteral("Loaded(saved)"), QStringLiteral("Ticking(1)")};
    QCOMPARE(first, expected);
    QCOMPARE(later.states, expected);
    QCOMPARE(bloc.state(), TestState(Ticking{1}));
}

void BlocTest::closeStopsAllEmission()
{
    TestBloc bloc;
    Gate gate;
    bloc.setDelay(gate.delay());
    QSignalSpy spy(&bloc, &BlocBase::stateChanged);
    QSignalSpy closed(&bloc, &BlocBase::closed);

    bloc.add(LoadEvent{QStringLiteral("late"), 5});
    QCOMPARE(spy.count(), 1);
    bloc.close();
    Q_EMIT gate.released(5);  // the late answer arrives after close
    QTRY_COMPARE(bloc.answersSeen, 1);
    bloc.add(SetEvent{Ticking{1}});
    QCOMPARE(spy.count(), 1);
    QCOMPARE(bloc.state(), TestState(Loading{}));
    QVERIFY(bloc.isClosed());
    bloc.close();
    QCOMPARE(closed.count(), 1);
}

void BlocTest::listenerStopsWhenItsContextDies()
{
    TestBloc bloc;
    Gate gate;
    bloc.setDelay(gate.delay());
    auto *dialog = new QObject;
    QObject page;
    Recorder ofDialog;
    Recorder ofPage;
    ofDialog.attach(bloc, dialog);
    ofPage.attach(bloc, &page);

    bloc.add(LoadEvent{QStringLiteral("answer"), 7});
    delete dialog;  // the dialog closes while its request is in flight
    Q_EMIT gate.released(7);
    QTRY_COMPARE(bloc.answersSeen, 1);

    QCOMPARE(ofDialog.states, QStringList{QStringLiteral("Loading")});
    QCOMPARE(ofPage.states, QStringList({QStringLiteral("Loading"), QStringLiteral("Loaded(answer)")}));
}

void BlocTest::handlerOutlivingItsMachineDoesNothing()
{
    Gate gate;
    auto *bloc = new TestBloc;
    bloc->setDelay(gate.delay());
    bloc->add(LoadEvent{QStringLiteral("orphan"), 9});
    delete bloc;
    // Resumes the handler, which must notice its machine is gone and touch nothing.
    TestBloc::orphanedAnswers = 0;
    Q_EMIT gate.released(9);
    QTRY_COMPARE(TestBloc::orphanedAnswers, 1);
}

void BlocTest::injectedDelayRunsTheCountdownFast()
{
    TestBloc bloc;
    QList<std::chrono::milliseconds> asked;
    bloc.setDelay([&asked](std::chrono::milliseconds duration) -> QCoro::Task<void> {
        asked << duration;
        co_await QCoro::sleepFor(1ms);
    });
    Recorder recorder;
    QObject page;
    recorder.attach(bloc, &page);

    bloc.add(CountdownEvent{3});
    QTRY_COMPARE(recorder.states.size(), 4);
    QCOMPARE(recorder.states, QStringList({"Ticking(3)", "Ticking(2)", "Ticking(1)", "Ticking(0)"}));
    QCOMPARE(asked, QList<std::chrono::milliseconds>(3, 1000ms));
}

QTEST_GUILESS_MAIN(BlocTest)
#include "tst_bloc.moc"
