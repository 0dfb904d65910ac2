/*
 * Builds and owns the application root: the constructor applies the theme, installs Qt's
 * translations, registers the state-machine factories, creates the main window and its navigator,
 * installs the route table and puts the splash screen on the page stack. A process-wide pointer
 * set in the constructor and cleared in the destructor makes the root reachable through
 * instance(). State machines are built on their first lookup from a static factory map and
 * remembered in creation order, so the destructor can close the window first and then delete them
 * newest first.
 */
#include "app/BrindlowApp.h"

#include "app/AppBlocs.h"
#include "app/AppRoutes.h"
#include "app/MainWindow.h"
#include "app/Navigator.h"
#include "core/config/AppTheme.h"
#include "features/splash/SplashScreen.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStackedWidget>
#include <QTranslator>

#include <stdexcept>

namespace {
// Set by the constructor and cleared by the destructor; nullptr at any other time.
BrindlowApp *g_instance = nullptr;

// The locales whose Qt translations the standard controls may use; the client's own texts are always Chinese.
const QStringList &supportedLocales()
{
    // Built once on the first call and kept for the rest of the process.
    static const QStringList locales
        = {QStringLiteral("en"), QStringLiteral("ar"),     QStringLiteral("be"), QStringLiteral("bn"),
           QStringLiteral("ca"), QStringLiteral("cs"),     QStringLiteral("de"), QStringLiteral("el"),
           QStringLiteral("es"), QStringLiteral("fa"),     QStringLiteral("fr"), QStringLiteral("he"),
           QStringLiteral("hi"), QStringLiteral("hr"),     QStringLiteral("hu"), QStringLiteral("id"),
           QStringLiteral("it"), QStringLiteral("ja"),     QStringLiteral("ko"), QStringLiteral("ku"),
           QStringLiteral("ms"), QStringLiteral("my"),     QStringLiteral("nl"), QStringLiteral("pl"),
           QStringLiteral("pt"), QStringLiteral("ro"),     QStringLiteral("ru"), QStringLiteral("sk"),
           QStringLiteral("sv"), QStringLiteral("ta"),     QStringLiteral("th"), QStringLiteral("tr"),
           QStringLiteral("uk"), QStringLiteral("ur"),     QStringLiteral("uz"), QStringLiteral("vi"),
           QStringLiteral("zh"), QStringLiteral("zh-Hant")};
    return locales;
}
} // namespace

QString BrindlowApp::title()
{
    return QStringLiteral("Brindlow(Windows桌面版)");
}

BrindlowApp::BrindlowApp(QObject *parent)
    : QObject(parent)
{
    // Q_ASSERT_X is compiled out in release builds, where a second root would silently take over
    // the pointer.
    Q_ASSERT_X(!g_instance, "BrindlowApp", "one application root per process");
    g_instance = this;

    // qobject_cast yields null when the application is a QCoreApplication without widgets, and the
    // theme is then skipped.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        AppTheme::getTheme(*app);
    // Installed before the window exists, so standard controls built afterwards already find the
    // translator.
    _installTranslations();
    // Fills the factory map before any route can build a page that looks a state machine up.
    registerAppBlocs();

    // Owned through unique_ptr rather than a Qt parent because the root is a QObject, not a
    // widget, and the destructor must close the window before the machines.
    m_window = std::make_unique<MainWindow>();
    m_window->setWindowTitle(title());
    m_navigator = new Navigator(m_window->pageStack(), this);
    AppRoutes::install(*m_navigator);

    // The splash goes onto the stack without the navigator, so its route property is set by hand
    // to make routeOf and routeStack report it as "/".
    auto *splash = new SplashScreen;
    splash->setProperty("brindlowRoute", QStringLiteral("/"));
    m_window->pageStack()->addWidget(splash);
}

BrindlowApp::~BrindlowApp()
{
    // Pages may still hold on to state machines: close the window first, then the machines, newest first.
    m_window.reset();
    // A QPointer reads null once its machine was deleted elsewhere, and deleting null does
    // nothing.
    for (auto it = m_blocOrder.rbegin(); it != m_blocOrder.rend(); ++it)
        delete it->data();
    // Only a translator that loaded was installed; the translator itself is deleted later as a
    // child of the root.
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator);
    g_instance = nullptr;
}

BrindlowApp *BrindlowApp::instance()
{
    return g_instance;
}

QWidget *BrindlowApp::window() const
{
    return m_window.get();
}

Navigator *BrindlowApp::navigator() const
{
    return m_navigator;
}

void BrindlowApp::show()
{
    m_window->show();
}

// Function-local static because registerBloc is static and may run before any root exists; the map
// is shared by every root.
std::unordered_map<std::type_index, BrindlowApp::BlocFactory> &BrindlowApp::blocFactories()
{
    static std::unordered_map<std::type_index, BlocFactory> factories;
    return factories;
}

// The first bloc<T>() call builds T through its factory and records it in both containers; later
// calls return the same pointer; an unregistered type throws logic_error naming it.
QObject *BrindlowApp::_bloc(std::type_index type, const char *typeName)
{
    if (auto it = m_blocs.find(type); it != m_blocs.end())
        return it->second;
    auto factory = blocFactories().find(type);
    if (factory == blocFactories().end())
        throw std::logic_error(std::string("no state machine registered for ") + typeName);
    QObject *instance = factory->second();
    m_blocs.emplace(type, instance);
    m_blocOrder.emplace_back(instance);
    return instance;
}

QString BrindlowApp::resolveSupportedLocale(const QLocale &locale)
{
    // languageToCode gives the ISO code, e.g. German becomes "de".
    const QString language = QLocale::languageToCode(locale.language());
    if (language == QLatin1String("zh")) {
        // Traditional when the script says so, or when no script is given and the territory is
        // Taiwan, Hong Kong or Macao; zh_TW gives "zh-Hant", zh_SG gives "zh".
        const bool traditional = locale.script() == QLocale::TraditionalChineseScript
            || (locale.script() == QLocale::AnyScript
                && (locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong
                    || locale.territory() == QLocale::Macao));
        return traditional ? QStringLiteral("zh-Hant") : QStringLiteral("zh");
    }
    // Any other language keeps its code when listed, e.g. "fr", and falls back to "zh" otherwise.
    return supportedLocales().contains(language) ? language : QStringLiteral("zh");
}

void BrindlowApp::_installTranslations()
{
    const QString supported = resolveSupportedLocale(QLocale::system());
    // Qt's translation files use territory names for Chinese, so "zh" loads qtbase_zh_CN and
    // "zh-Hant" qtbase_zh_TW; others load e.g. qtbase_de.
    if (supported == QLatin1String("zh"))
        m_translationLocale = QStringLiteral("zh_CN");
    else if (supported == QLatin1String("zh-Hant"))
        m_translationLocale = QStringLiteral("zh_TW");
    else
        m_translationLocale = supported;

    m_translator = new QTranslator(this);
    // Qt's translation files are an optional system package; without them the standard controls stay in English.
    if (m_translator->load(QStringLiteral("qtbase_") + m_translationLocale,
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(m_translator);
    } else {
        // The unloaded translator is dropped and the pointer nulled so the destructor does not
        // remove a translator that was never installed.
        delete m_translator;
        m_translator = nullptr;
    }
}
