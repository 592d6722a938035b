#!/usr/bin/python3
# The program's accessibility tree as a screen reader reads it (AT-SPI over D-Bus), for the runs
# where no input can be sent to the window (a headless Wayland compositor): reading a control and
# pressing a button go through the tree instead.
#
#   atspi.py wait APP SECONDS            waits until application APP is in the tree
#   atspi.py windows APP                 prints the names of APP's shown windows, one a line
#   atspi.py children APP NAME ROLE      prints the number of entries of the control named NAME
#                                        whose role is ROLE ("list")
#   atspi.py press APP WINDOW BUTTON     presses the button named BUTTON in the shown window named
#                                        WINDOW, and returns at once
#   atspi.py read APP WINDOW             prints, one a line as "role: name", the shown window
#                                        named WINDOW and every item in it, as a screen reader
#                                        walking it would meet them
#   atspi.py dump APP                    prints APP's tree (for a failing run's log)
#
# Exits 1 with a message when what is asked for is not there.
import sys
import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
STATE_SHOWING = 25  # ATSPI_STATE_SHOWING


def a11y_bus():
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
    return dbus.bus.BusConnection(str(address))


class Node:
    def __init__(self, bus, name, path):
        self.bus, self.name, self.path = bus, str(name), str(path)
        self.obj = bus.get_object(self.name, self.path, introspect=False)

    def prop(self, interface, prop):
        return self.obj.Get(interface, prop, dbus_interface="org.freedesktop.DBus.Properties")

    def label(self):
        return str(self.prop(ACCESSIBLE, "Name"))

    def role(self):
        return str(self.obj.GetRoleName(dbus_interface=ACCESSIBLE))

    def children(self):
        return [Node(self.bus, n, p) for n, p in self.obj.GetChildren(dbus_interface=ACCESSIBLE)]

    def child_count(self):
        return int(self.prop(ACCESSIBLE, "ChildCount"))

    def showing(self):
        states = self.obj.GetState(dbus_interface=ACCESSIBLE)
        return bool(states[STATE_SHOWING // 32] & (1 << (STATE_SHOWING % 32)))

    def walk(self, depth=0, limit=12):
        yield self, depth
        if depth < limit:
            for child in self.children():
                yield from child.walk(depth + 1, limit)


def application(bus, app):
    root = Node(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    for child in root.children():
        try:
            if child.label() == app:
                return child
        except dbus.DBusException:
            continue
    return None


def find(node, name, roles=None):
    for item, _ in node.walk():
        try:
            if item.label() == name and (roles is None or item.role() in roles):
                return item
        except dbus.DBusException:
            continue
    return None


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def main(argv):
    command, app = argv[1], argv[2]
    bus = a11y_bus()
    if command == "wait":
        deadline = time.monotonic() + float(argv[3])
        while time.monotonic() < deadline:
            if application(bus, app):
                return
            time.sleep(0.2)
        fail(f"no application {app} in the accessibility tree")
    root = application(bus, app)
    if not root:
        fail(f"no application {app} in the accessibility tree")
    if command == "windows":
        for window in root.children():
            if window.showing():
                print(window.label())
    elif command == "children":
        control = find(root, argv[3], {argv[4]})
        if not control:
            fail(f"no control {argv[3]}")
        print(control.child_count())
    elif command == "press":
        window = next((w for w in root.children() if w.label() == argv[3] and w.showing()), None)
        if not window:
            fail(f"no shown window {argv[3]}")
        button = find(window, argv[4], {"push button", "button"})
        if not button:
            fail(f"no button {argv[4]} in {argv[3]}")
        names = [str(n) for n, _, _ in button.obj.GetActions(dbus_interface="org.a11y.atspi.Action")]
        press = names.index("Press") if "Press" in names else 0
        # Sent without waiting for the answer: a button that closes a modal box answers only once
        # the box's caller has gone on, which may be another box. The caller watches for the effect.
        button.obj.DoAction(press, dbus_interface="org.a11y.atspi.Action", ignore_reply=True)
        bus.flush()
    elif command == "read":
        window = next((w for w in root.children() if w.label() == argv[3] and w.showing()), None)
        if not window:
            fail(f"no shown window {argv[3]}")
        for item, _ in window.walk():
            print(f"{item.role()}: {item.label()}")
    elif command == "dump":
        for item, depth in root.walk():
            try:
                print("  " * depth + f"{item.role()}: {item.label()!r} ({item.child_count()})")
            except dbus.DBusException as error:
                print("  " * depth + f"? {error}")
    else:
        fail(f"unknown command {command}")


if __name__ == "__main__":
    main(sys.argv)
