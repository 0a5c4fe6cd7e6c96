/*
 * Builds AT-SPI object signals by hand and sends them over a D-Bus connection that is looked up by
 * name, not opened here. Both senders first check that there is an object, that accessibility is
 * active and that the connection is up, then go through send, which gives their signals one common
 * body. The child event also carries an object reference, a custom D-Bus type that must be
 * registered before it can be marshalled. In a build without D-Bus the same functions do nothing,
 * so callers need no conditionals of their own.
 */
#include "atspi_events.h"

#include <QAccessible>

#if DESKTOP_DASHBOARD_HAS_DBUS
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QString>
#include <QVariantMap>
#endif

namespace desktop_dashboard {

#if DESKTOP_DASHBOARD_HAS_DBUS

namespace {

// The name Qt's bridge gives its connection to the accessibility bus.
const QString kBridgeConnection = QStringLiteral("a11y");
const QString kObjectEvents = QStringLiteral("org.a11y.atspi.Event.Object");

// An AT-SPI object reference: the bus name of its application and its object path ("(so)").
struct ObjectReference {
  QString service;
  QDBusObjectPath path;
};

// The structure brackets and the field order produce the "(so)" signature; swapping the fields
// would change the type on the wire.
QDBusArgument& operator<<(QDBusArgument& argument, const ObjectReference& reference) {
  argument.beginStructure();
  argument << reference.service << reference.path;
  argument.endStructure();
  return argument;
}

// qDBusRegisterMetaType needs this reader as well as the writer above, and it must take the fields
// in the order in which they were written.
const QDBusArgument& operator>>(const QDBusArgument& argument, ObjectReference& reference) {
  argument.beginStructure();
  argument >> reference.service >> reference.path;
  argument.endStructure();
  return argument;
}

// Where the bridge puts `object` on the bus.
QString path_of(QAccessibleInterface* object) {
  // A tool matches a signal to an object by this path, so it has to be built from the same unique
  // id that the bridge uses.
  return QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(object));
}

// An event signal as AT-SPI defines them: (detail, detail1, detail2, any data, properties).
void send(QDBusConnection& bus, QAccessibleInterface* source, const QString& member,
          const QString& detail, int detail1, const QVariant& data) {
  QDBusMessage signal = QDBusMessage::createSignal(path_of(source), kObjectEvents, member);
  // The argument types make up the signature "siiva{sv}". Wrapping the data in QDBusVariant sends
  // it as a variant; without the wrapper its own type would appear in the signature.
  signal << detail << detail1 << 0 << QVariant::fromValue(QDBusVariant(data)) << QVariantMap();
  bus.send(signal);
}

}  // namespace

}  // namespace desktop_dashboard

// The macro specialises a Qt template and must stand at global scope, which is why the namespace
// is closed and reopened around it.
Q_DECLARE_METATYPE(desktop_dashboard::ObjectReference)

namespace desktop_dashboard {

bool atspi_bus_connected() {
  // Constructing a QDBusConnection from a name only looks it up: if no connection has that name,
  // the result is simply not connected.
  return QAccessible::isActive() && QDBusConnection(kBridgeConnection).isConnected();
}

void send_busy_changed(QAccessibleInterface* object, bool busy) {
  QDBusConnection bus(kBridgeConnection);
  if (object == nullptr || !QAccessible::isActive() || !bus.isConnected()) return;
  // The first detail number is the new value of the state: 1 when the object has become busy, 0
  // when it has stopped.
  send(bus, object, QStringLiteral("StateChanged"), QStringLiteral("busy"), busy ? 1 : 0,
       QVariant(0));
}

void send_child_changed(QAccessibleInterface* parent, bool added, int index,
                        QAccessibleInterface* child) {
  QDBusConnection bus(kBridgeConnection);
  if (parent == nullptr || !QAccessible::isActive() || !bus.isConnected()) return;
  // Runs once, on the first event that gets this far, and must come before the reference is sent,
  // because D-Bus cannot marshal a type it has not been told about.
  static const QMetaType registered = qDBusRegisterMetaType<ObjectReference>();
  static_cast<void>(registered);
  // A tool needs both the bus name and the path to reach the child. Without a child object the
  // null path is sent, and the index alone says which row is meant.
  const ObjectReference reference{
      child != nullptr ? bus.baseService() : QString(),
      QDBusObjectPath(child != nullptr ? path_of(child) : QStringLiteral("/org/a11y/atspi/null"))};
  send(bus, parent, QStringLiteral("ChildrenChanged"),
       added ? QStringLiteral("add") : QStringLiteral("remove"), index,
       QVariant::fromValue(reference));
}

#else

bool atspi_bus_connected() { return false; }
void send_busy_changed(QAccessibleInterface* /*object*/, bool /*busy*/) {}
void send_child_changed(QAccessibleInterface* /*parent*/, bool /*added*/, int /*index*/,
                        QAccessibleInterface* /*child*/) {}

#endif

}  // namespace desktop_dashboard
