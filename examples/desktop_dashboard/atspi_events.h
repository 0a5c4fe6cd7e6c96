// The AT-SPI events that Qt's accessibility bridge leaves out, sent on the bridge's own connection
// to the accessibility bus, so that a screen reader hears them from the application's objects as
// it hears Qt's own: a change of the busy state (Qt 6 forwards only checked, active, disabled and
// focused), and a list's children coming and going (Qt would list every child again).
//
// Each function does nothing where no bridge is connected: on other platforms, offscreen, and
// before an assistive tool has switched the bus on.
//
// Threads: the UI thread only, as every accessible interface.
#ifndef DESKTOP_DASHBOARD_ATSPI_EVENTS_H_
#define DESKTOP_DASHBOARD_ATSPI_EVENTS_H_

class QAccessibleInterface;

namespace desktop_dashboard {

// Whether the bridge's connection to the accessibility bus is up.
bool atspi_bus_connected();

// "object:state-changed:busy" from `object`, with the busy state it now has.
void send_busy_changed(QAccessibleInterface* object, bool busy);

// "object:children-changed:add" (or ":remove") from `parent` for its child at `index`; `child` is
// the child's object, or null for one that has none (a removed row that no tool asked for).
void send_child_changed(QAccessibleInterface* parent, bool added, int index,
                        QAccessibleInterface* child);

}  // namespace desktop_dashboard

#endif  // DESKTOP_DASHBOARD_ATSPI_EVENTS_H_
