#!/usr/bin/env python3
"""A small Secret Service for the keyring tests, on a private session bus of
its own (never the desktop's): one unlocked collection under the alias
"default", plain (unencrypted) sessions, secrets in memory only.

Prints "ADDRESS <bus address>" once the service owns its name; runs until
terminated, then stops its bus."""
import os
import signal
import subprocess
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVICE = "org.freedesktop.Secret.Service"
COLLECTION = "org.freedesktop.Secret.Collection"
ITEM = "org.freedesktop.Secret.Item"
SESSION = "org.freedesktop.Secret.Session"
PROPS = "org.freedesktop.DBus.Properties"
BASE = "/org/freedesktop/secrets"


class PropertyObject(dbus.service.Object):
    def props(self, interface):
        return {}

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.props(interface)[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.props(interface)

    @dbus.service.method(PROPS, in_signature="ssv")
    def Set(self, interface, name, value):
        pass


class Session(dbus.service.Object):
    @dbus.service.method(SESSION)
    def Close(self):
        self.remove_from_connection()


class Item(PropertyObject):
    def __init__(self, bus, path, collection, label, attributes, secret):
        super().__init__(bus, path)
        self.path, self.collection = path, collection
        self.label, self.attributes, self.secret = label, attributes, secret

    def props(self, interface):
        return {"Locked": dbus.Boolean(False), "Label": dbus.String(self.label),
                "Attributes": dbus.Dictionary(self.attributes, signature="ss"),
                "Created": dbus.UInt64(0), "Modified": dbus.UInt64(0)}

    def wire(self, session):
        value, ctype = self.secret
        return dbus.Struct((dbus.ObjectPath(session), dbus.ByteArray(b""), dbus.ByteArray(value),
                            dbus.String(ctype)), signature="oayays")

    @dbus.service.method(ITEM, in_signature="o", out_signature="(oayays)")
    def GetSecret(self, session):
        return self.wire(session)

    @dbus.service.method(ITEM, in_signature="(oayays)")
    def SetSecret(self, secret):
        self.secret = (bytes(secret[2]), str(secret[3]))

    @dbus.service.method(ITEM, out_signature="o")
    def Delete(self):
        self.collection.items.pop(self.path, None)
        self.remove_from_connection()
        return dbus.ObjectPath("/")


class Collection(PropertyObject):
    SUPPORTS_MULTIPLE_OBJECT_PATHS = True  # also reached through its alias path

    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.bus, self.path, self.items, self.count = bus, path, {}, 0

    def props(self, interface):
        return {"Items": dbus.Array([dbus.ObjectPath(p) for p in self.items], signature="o"),
                "Label": dbus.String("test"), "Locked": dbus.Boolean(False),
                "Created": dbus.UInt64(0), "Modified": dbus.UInt64(0)}

    def search(self, attributes):
        return [p for p, it in self.items.items()
                if all(it.attributes.get(k) == v for k, v in attributes.items())]

    @dbus.service.method(COLLECTION, in_signature="a{sv}(oayays)b", out_signature="oo")
    def CreateItem(self, properties, secret, replace):
        attributes = {str(k): str(v) for k, v in
                      properties.get("org.freedesktop.Secret.Item.Attributes", {}).items()}
        label = str(properties.get("org.freedesktop.Secret.Item.Label", ""))
        value = (bytes(secret[2]), str(secret[3]))
        if replace:
            for p in self.search(attributes):
                if self.items[p].attributes == attributes:
                    self.items[p].secret, self.items[p].label = value, label
                    return dbus.ObjectPath(p), dbus.ObjectPath("/")
        self.count += 1
        path = "%s/%d" % (self.path, self.count)
        self.items[path] = Item(self.bus, path, self, label, attributes, value)
        return dbus.ObjectPath(path), dbus.ObjectPath("/")

    @dbus.service.method(COLLECTION, in_signature="a{ss}", out_signature="ao")
    def SearchItems(self, attributes):
        return dbus.Array([dbus.ObjectPath(p) for p in self.search(dict(attributes))], signature="o")

    @dbus.service.method(COLLECTION, out_signature="o")
    def Delete(self):
        return dbus.ObjectPath("/")


class Service(PropertyObject):
    def __init__(self, bus):
        super().__init__(bus, BASE)
        self.bus, self.sessions = bus, 0
        self.collection = Collection(bus, BASE + "/collection/login")
        self.collection.add_to_connection(bus, BASE + "/aliases/default")

    def props(self, interface):
        return {"Collections": dbus.Array([dbus.ObjectPath(self.collection.path)], signature="o")}

    @dbus.service.method(SERVICE, in_signature="sv", out_signature="vo")
    def OpenSession(self, algorithm, value):
        if algorithm != "plain":
            raise dbus.exceptions.DBusException("only plain sessions",
                                                name="org.freedesktop.DBus.Error.NotSupported")
        self.sessions += 1
        path = BASE + "/session/%d" % self.sessions
        Session(self.bus, path)
        return dbus.String("", variant_level=1), dbus.ObjectPath(path)

    @dbus.service.method(SERVICE, in_signature="a{sv}s", out_signature="oo")
    def CreateCollection(self, properties, alias):
        return dbus.ObjectPath(self.collection.path), dbus.ObjectPath("/")

    @dbus.service.method(SERVICE, in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributes):
        found = self.collection.search(dict(attributes))
        return (dbus.Array([dbus.ObjectPath(p) for p in found], signature="o"),
                dbus.Array([], signature="o"))

    @dbus.service.method(SERVICE, in_signature="ao", out_signature="aoo")
    def Unlock(self, objects):
        return dbus.Array(objects, signature="o"), dbus.ObjectPath("/")

    @dbus.service.method(SERVICE, in_signature="ao", out_signature="aoo")
    def Lock(self, objects):
        return dbus.Array([], signature="o"), dbus.ObjectPath("/")

    @dbus.service.method(SERVICE, in_signature="aoo", out_signature="a{o(oayays)}")
    def GetSecrets(self, items, session):
        out = dbus.Dictionary({}, signature="o(oayays)")
        for p in items:
            if str(p) in self.collection.items:
                out[dbus.ObjectPath(p)] = self.collection.items[str(p)].wire(session)
        return out

    @dbus.service.method(SERVICE, in_signature="s", out_signature="o")
    def ReadAlias(self, name):
        return dbus.ObjectPath(self.collection.path if name == "default" else "/")

    @dbus.service.method(SERVICE, in_signature="so")
    def SetAlias(self, name, collection):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE)
    address = daemon.stdout.readline().decode().strip()
    loop = GLib.MainLoop()
    try:
        bus = dbus.bus.BusConnection(address)
        name = dbus.service.BusName("org.freedesktop.secrets", bus)
        service = Service(bus)
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
        print("ADDRESS %s" % address, flush=True)
        loop.run()
    finally:
        daemon.terminate()
        daemon.wait()
        os._exit(0)  # the bus is gone: skip releasing the name at exit


if __name__ == "__main__":
    sys.exit(main())
