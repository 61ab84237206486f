// The application core's lifecycle: built -> launched -> ready -> exiting.
#include "app/Application.h"

#include "app/SafeGraphics.h"
#include "bridge/PageScriptAssembly.h"
#include "commands/path/PathArithmetic.h"
#include "platform/ActivationToken.h"

#include <variant>

namespace dovrel {

namespace {

// The user's download directory, as the path plugin's `Download` base directory resolves it.
std::string downloadFolder(const OsProfile& os, const PathEnvironment& paths) {
    return resolveBaseDirectory("Download", os, paths).value_or(paths.home + "/Downloads");
}

// The page the main window starts with, loaded again after its content process ends.
std::string startUrl(const AppContext& context) {
    const auto& windows = context.settings().windows;
    return windows.empty() ? std::string() : pageUrlText(windows.front().url);
}

} // namespace

AppIdentity appIdentityOf(const AppContext& context) {
    const AppSettings& settings = context.settings();
    return AppIdentity{
        .name = settings.displayName.value_or(context.packageIdentity().name),
        .version = settings.versionText.value_or(context.packageIdentity().version.toString()),
        .identifier = settings.bundleIdentifier,
    };
}

Application::Application(const Platform& platform, ProcessControl& process,
                         std::shared_ptr<const AppContext> context, PathEnvironment paths,
                         std::string invokeKey, std::string bridgeScript)
    : platform_(platform), process_(process), context_(std::move(context)),
      identity_(appIdentityOf(*context_)), paths_(std::move(paths)),
      invokeKey_(std::move(invokeKey)), bridgeScript_(std::move(bridgeScript)),
      scripts_(platform_.eventLoop,
               [this](const PageAddress& page) { return windows_.showing(page); }),
      menus_(platform_.menuSystem, platform_.os, identity_.name),
      webviewPolicy_({.downloadFolder = downloadFolder(platform_.os, paths_),
                      .startUrl = startUrl(*context_),
                      .appName = identity_.name,
                      .log = [this](std::string_view line) { process_.writeError(line); },
                      .trustedPage = [this](std::string_view url) { return trustedPage(url); },
                      .restartInSafeGraphics = safeGraphicsRestart(),
                      .loadStallBound = context_->loadStallBound(),
                      .unresponsiveBound = context_->unresponsiveBound()}) {}

std::function<Result<void>()> Application::safeGraphicsRestart() {
    const bool possible = safeGraphicsRestartPossible(
        [this](std::string_view name) { return process_.environment(name); });
    if (!possible) {
        return nullptr;
    }
    return [this]() -> Result<void> {
        // The next image claims the instance name as any launch does: it is given up first, so
        // that image does not find this one still holding it and hand over to a program that
        // is going away.
        if (auto released = platform_.eventLoop.releaseSingleInstance(); !released) {
            return released;
        }
        static constexpr EnvironmentVariable kMode[] = {{kSafeGraphicsVariable, "1"}};
        auto restarted = process_.restart(kMode);
        if (restarted) {
            return restarted;
        }
        // This image runs on, and holds the name again unless another launch took it meanwhile.
        auto claimed = platform_.eventLoop.claimSingleInstance(context_->singleInstanceName());
        if (!claimed || *claimed != LaunchRole::Only) {
            restarted.error().description += "; running without single-instance check: " +
                                             (claimed ? std::string("another launch holds the name")
                                                      : claimed.error().description);
        }
        return restarted;
    };
}

bool Application::trustedPage(std::string_view url) const {
    auto parsed = Url::parse(url);
    if (!parsed) {
        return false;
    }
    std::optional<Url> base;
    if (const auto* start = std::get_if<Url>(&context_->settings().frontendUrl)) {
        base = *start;
    }
    const CallOrigin origin = OriginClassifier(std::move(base)).classify(*parsed);
    // The web view is the main window's, whose window and web view share its label.
    const std::string label = context_->settings().windows.empty()
                                  ? std::string("main")
                                  : context_->settings().windows.front().label;
    return context_->accessRules().trusts(label, label, origin);
}

void Application::installDefaultMenu() {
    const PackageIdentity& package = context_->packageIdentity();
    menus_.setApplicationMenu(
        menu::buildDefaultMenu(menuNodes_, package.name, package.version.toString()));
}

Application::~Application() {
    // The platform outlives the application: a later click finds nobody.
    platform_.notificationCenter.setActivationHandler(nullptr);
    // What pages hold goes while the script sink is still here: a menu item's channel tells its
    // page that it ended as it goes.
    menus_.setApplicationMenu(nullptr);
    windows_.clearResources();
    resources_.clear();
}

PluginDependencies Application::dependencies() {
    return PluginDependencies{
        .os = platform_.os,
        .identity = identity_,
        .paths = paths_,
        .ui = platform_.eventLoop,
        .tasks = platform_.tasks,
        .windowSystem = platform_.windowSystem,
        .notifications = platform_.notificationCenter,
        .windows = windows_,
        .applicationResources = resources_,
        .events = events_,
        .channels = channelQueue_,
        .scripts = scripts_,
        .menus = menus_,
        .menuNodes = menuNodes_,
    };
}

Result<void> Application::finishBuilding() {
    if (auto done = plugins_.runSetup(); !done) {
        return done;
    }
    // Pages are classified against the start page when the frontend is a URL; the application
    // scheme's answers allow that origin.
    std::optional<Url> base;
    std::string assetAllowOrigin = "null";
    if (const auto* url = std::get_if<Url>(&context_->settings().frontendUrl)) {
        base = *url;
        assetAllowOrigin = url->origin();
    }
    auto dispatcher = std::make_unique<Dispatcher>(
        invokeKey_, context_->accessRules(), OriginClassifier(std::move(base)), plugins_,
        platform_.tasks, [this](std::string_view line) { process_.writeError(line); });
    bridge_ = std::make_unique<BridgeHost>(
        BridgeHost::Parts{.ui = platform_.eventLoop,
                          .windows = windows_,
                          .events = events_,
                          .channels = channelQueue_,
                          .scripts = scripts_,
                          .requestBytes = requestBytes_,
                          .assetAllowOrigin = std::move(assetAllowOrigin)},
        std::move(dispatcher));
    // A click on one of the program's notifications brings its window forward, as the desktop
    // allows with the click's token; what the page hears of the click is unchanged.
    platform_.notificationCenter.setActivationHandler(
        [this](const std::string& token) { presentMainWindow(validActivationToken(token)); });
    state_ = AppState::Built;
    return {};
}

void Application::run() {
    int exitCode = platform_.eventLoop.run(*this);
    if (state_ == AppState::Exiting) {
        return; // the quit path already ended the process
    }
    exitProcessing();
    process_.exit(exitCode);
}

void Application::addExitListener(std::function<void()> listener) {
    exitListeners_.push_back(std::move(listener));
}

void Application::onLaunched() {
    state_ = AppState::Launched;
    createStartupWindows();
}

void Application::createStartupWindows() {
    for (const WindowSettings& settings : context_->settings().windows) {
        if (!settings.create) {
            continue;
        }
        PageInputLimits limits;
        limits.bodies = RequestBodyLimits{kMaxRequestBody, requestBytes_};
        limits.invokeKey = invokeKey_;
        auto created = createMainWindow(platform_, settings, *context_, pageScriptsFor(settings),
                                        {*this, *bridge_, &webviewPolicy_}, std::move(limits));
        if (!created) {
            process_.abort("Failed to setup app: " + created.error().description);
            return;
        }
        NativeWindow& window = *created->window;
        windows_.add(settings.label, std::move(*created));
        menus_.attachWindow(window);
        // A backend may have committed the first document already, before the entry existed.
        if (const PageAddress page = windows_.currentPage(settings.label); page.document != 0) {
            bridge_->openDocument(page);
        }
    }
    state_ = AppState::Ready;
}

std::vector<UserScript> Application::pageScriptsFor(const WindowSettings& settings) const {
    PageScriptInputs inputs;
    inputs.osName = platform_.os.osName;
    inputs.windowLabel = settings.label;
    inputs.webviewLabel = settings.label; // each window has one web view of the same label
    inputs.freezePrototype = context_->settings().security.freezeObjectPrototype;
    inputs.useHttpsScheme = settings.useHttpsScheme;
    for (const Plugin& plugin : plugins_.plugins()) {
        if (plugin.pageScript) {
            inputs.pluginScripts.push_back(*plugin.pageScript);
        }
    }
    if (context_->settings().globalPageApi && context_->globalApiScripts()) {
        inputs.globalApiScripts = *context_->globalApiScripts();
    }
    return assemblePageScripts(bridgeScript_, inputs);
}

void Application::onReopen(bool) {
    // Re-activation changes nothing: the window that exists stays as it is.
}

void Application::onLaunchedAgain(const std::string& activationToken) {
    // A second launch of the program ended in favour of this one: the user gets its window.
    const std::string token = validActivationToken(activationToken);
    if (!handOvers_.shouldPresent(token)) {
        return;
    }
    presentMainWindow(token);
}

void Application::presentMainWindow(const std::string& activationToken) {
    for (const WindowSettings& settings : context_->settings().windows) {
        if (WindowRegistry::Entry* entry = windows_.find(settings.label); entry != nullptr) {
            entry->native.window->present(activationToken);
            return;
        }
    }
}

void Application::onQuitRequested() {
    quit();
}

void Application::quit() {
    if (state_ == AppState::Exiting) {
        return;
    }
    exitProcessing();
    process_.exit(0);
    // Only reached when process control does not end the process (tests): stop the loop too.
    platform_.eventLoop.quit(0);
}

void Application::destroyWindow(const std::string& label) {
    WindowRegistry::Entry* entry = windows_.find(label);
    if (entry == nullptr) {
        return;
    }
    // The web view goes first: it lives inside the window.
    entry->native.webview.reset();
    entry->native.window->destroy(); // onDestroyed retires the entry
    // Back outside the native destroy call: the retired window objects can go now.
    retired_.clear();
}

void Application::onCloseRequested(NativeWindow& window) {
    const std::string label = window.label();
    // A page listening for this window's close requests decides itself; the event goes out
    // either way.
    const bool takenOver = events_.closeRequestTakenOver(label);
    windowEvents_.closeRequested(label);
    if (!takenOver) {
        destroyWindow(label);
    }
}

void Application::onResized(NativeWindow& window, PhysicalSize size) {
    windowEvents_.resized(window.label(), size);
}

void Application::onMoved(NativeWindow& window, PhysicalPosition position) {
    windowEvents_.moved(window.label(), position);
}

void Application::onFocusChanged(NativeWindow& window, bool focused) {
    windowEvents_.focusChanged(window.label(), focused);
}

void Application::onScaleFactorChanged(NativeWindow& window, double scale, PhysicalSize size) {
    windowEvents_.scaleFactorChanged(window.label(), scale, size);
}

void Application::onThemeChanged(NativeWindow& window, Theme theme) {
    windowEvents_.themeChanged(window.label(), theme);
}

void Application::onFileDrag(NativeWindow& window, const FileDragEvent& drag) {
    windowEvents_.fileDrag(window.label(), drag);
}

void Application::onDestroyed(NativeWindow& window) {
    const std::string label = window.label();
    if (windows_.window(label) != &window) {
        return; // not one of ours (a window whose creation failed half-way)
    }
    // The native object is still inside its own destroy call, so it is retired, not deleted.
    menus_.detachWindow(window);
    retired_.push_back(windows_.remove(label));
    // The web view went with its window: its parked messages and subscriptions go too.
    channelQueue_.dropWebview(label);
    events_.dropWebview(label);
    windowEvents_.destroyed(label);
    if (windows_.empty()) {
        requestExit();
    }
}

void Application::requestExit() {
    // Nothing in this program prevents the exit: the loop stops, run() does exit processing.
    platform_.eventLoop.quit(0);
}

void Application::exitProcessing() {
    state_ = AppState::Exiting;
    for (const auto& listener : exitListeners_) {
        listener();
    }
    // What a page caused since the last throttled line is written now, or never.
    if (bridge_) {
        bridge_->flushReports();
    }
    channelQueue_.flushReports();
    webviewPolicy_.flushReports();
    // No tray icons exist in this program, so there are none to remove.
    resources_.clear();
    windows_.clearResources();
}

} // namespace dovrel
