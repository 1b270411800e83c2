#include "app/qt_options.h"

#include <algorithm>
#include <array>

namespace {

// How an option of Qt's is given its value.
enum class Value {
    None,       // a switch: "-reverse"
    Next,       // the next argument: "-platform xcb"
    NextOrJoin, // the next argument, or joined by '=': "-style Fusion", "-style=Fusion"
};

struct QtOption {
    std::string_view name; // without its dash
    Value value;
};

// Every option Qt 6.4 reads on Linux and Windows, as each stage of starting
// the application reads them, dropping one dash of a "--". Qt takes the next
// argument as the value even when it starts with '-'. The Windows platform
// plugin takes its settings after the platform's name ("-platform
// windows:darkmode=2"), not as options of their own.
constexpr std::array qtOptions{
    // QCoreApplicationPrivate::processCommandLineArguments
    QtOption{"qmljsdebugger", Value::NextOrJoin}, // port of the QML/JS debugger

    // QGuiApplicationPrivate::createPlatformIntegration
    QtOption{"platform", Value::Next},           // the platform plugin: xcb, wayland, offscreen...
    QtOption{"platformpluginpath", Value::Next}, // where to look for platform plugins
    QtOption{"platformtheme", Value::Next},      // the platform theme plugin
    QtOption{"qwindowgeometry", Value::Next},    // size and place of the first window, "640x480+10+10"
    QtOption{"qwindowtitle", Value::Next},       // title of the first window
    QtOption{"qwindowicon", Value::Next},        // default window icon
    QtOption{"geometry", Value::Next},           // X11 spelling of -qwindowgeometry
    QtOption{"title", Value::Next},              // X11 spelling of -qwindowtitle
    QtOption{"icon", Value::Next},               // X11 spelling of -qwindowicon

    // QGuiApplicationPrivate::init
    QtOption{"plugin", Value::Next},       // a generic plugin to load (input devices...)
    QtOption{"reverse", Value::None},      // right-to-left layout, to test it
    QtOption{"session", Value::Next},      // the session to restore, from the session manager
    QtOption{"testability", Value::None},  // load the qttestability library
    QtOption{"style", Value::NextOrJoin},  // the widget style: Fusion, Windows...

    // QApplicationPrivate::process_cmdline
    QtOption{"stylesheet", Value::NextOrJoin}, // a style sheet file for every widget
    QtOption{"widgetcount", Value::None},      // count the widgets left at exit
    QtOption{"qdevel", Value::None},           // obsolete, accepted and dropped
    QtOption{"qdebug", Value::None},           // obsolete, accepted and dropped

    // QXcbIntegration (the X11 platform plugin)
    QtOption{"display", Value::Next}, // the X display, instead of $DISPLAY
    QtOption{"name", Value::Next},    // the instance name in WM_CLASS
    QtOption{"visual", Value::Next},  // the id of the X visual to use
    QtOption{"nograb", Value::None},  // never grab mouse or keyboard (for debuggers)
    QtOption{"dograb", Value::None},  // grab even under a debugger
};

const QtOption* findOption(std::string_view name)
{
    const auto found = std::find_if(qtOptions.begin(), qtOptions.end(),
                                    [name](const QtOption& option) { return option.name == name; });
    return found == qtOptions.end() ? nullptr : &*found;
}

} // namespace

QtOptionReading readQtOption(std::string_view argument)
{
    if (argument.starts_with("--"))
        argument.remove_prefix(1);
    if (!argument.starts_with('-'))
        return QtOptionReading::Unknown;
    argument.remove_prefix(1);

    const std::size_t equals = argument.find('=');
    if (equals != std::string_view::npos) {
        const QtOption* option = findOption(argument.substr(0, equals));
        return option && option->value == Value::NextOrJoin ? QtOptionReading::Complete
                                                            : QtOptionReading::Unknown;
    }
    const QtOption* option = findOption(argument);
    if (!option)
        return QtOptionReading::Unknown;
    return option->value == Value::None ? QtOptionReading::Complete : QtOptionReading::TakesNext;
}
