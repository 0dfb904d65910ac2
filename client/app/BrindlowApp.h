#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

class MainWindow;
class Navigator;
class QTranslator;
class QWidget;

// The application root: the main window with its page stack and navigator, the theme, the route table, Qt's own
// translations, and the five feature state machines, each created at its first lookup and kept until the end.
class BrindlowApp : public QObject
{
    Q_OBJECT
public:
    static QString title(); // "Brindlow(Windows桌面版)"

    explicit BrindlowApp(QObject *parent = nullptr);
    ~BrindlowApp() override;

    // The running root (one per process), nullptr before and after.
    static BrindlowApp *instance();

    QWidget *window() const;
    Navigator *navigator() const;
    // Shows the main window with SplashScreen as its first page.
    void show();

    // Each feature registers how its state machine is built (app/AppBlocs.cpp); pages then find it by type.
    template<typename T> static void registerBloc(std::function<T *()> factory)
    {
        static_assert(std::is_base_of_v<QObject, T>, "state machines are QObjects");
        blocFactories()[std::type_index(typeid(T))] = [factory]() -> QObject * { return factory(); };
    }

    template<typename T> T &bloc()
    {
        QObject *instance = _bloc(std::type_index(typeid(T)), typeid(T).name());
        return *static_cast<T *>(instance);
    }

    template<typename T> bool hasBloc() const { return m_blocs.count(std::type_index(typeid(T))) != 0; }

    // The locale whose Qt translations were installed ("zh_CN" when the system's is not supported).
    QString translationLocale() const { return m_translationLocale; }
    // The name among the supported locales that a system locale resolves to, e.g. "de", "zh-Hant"; "zh" otherwise.
    static QString resolveSupportedLocale(const QLocale &locale);

private:
    using BlocFactory = std::function<QObject *()>;
    static std::unordered_map<std::type_index, BlocFactory> &blocFactories();
    QObject *_bloc(std::type_index type, const char *typeName);
    void _installTranslations();

    std::unique_ptr<MainWindow> m_window;
    Navigator *m_navigator = nullptr;
    QTranslator *m_translator = nullptr;
    QString m_translationLocale;
    std::unordered_map<std::type_index, QObject *> m_blocs;
    std::vector<QPointer<QObject>> m_blocOrder;
};
