'''Removable-media service of the platform, mocked for python3-dbusmock.

The property "devices" maps a device identifier to (mounted, flag, mount point, manufacturer,
product, serial, capacity in MB). "mount" and "umount" switch one medium (the mount point is kept
in the parameters' "points", or "/media/<id>"), "mountAll" and "unmountTempory" all of them; each
change is announced with "changed". `SetDevices` (on the mock interface) replaces the whole set
and announces it, as a medium plugged in or pulled out does.
Parameters (-p JSON): {"devices": {"sdb1": [true, false, "/media/usb", "Maker", "Prod", "SN", 1536]}}.
'''

import dbus
from dbusmock import MOCK_IFACE

BUS_NAME = 'com.korvel.Velmora'
MAIN_OBJ = '/'
MAIN_IFACE = 'com.korvel.Velmora.Manager'
SYSTEM_BUS = True

DEVICE = '(bbssssi)'


def as_devices(devices):
    '''The D-Bus value of a {id: [mounted, flag, point, maker, product, serial, MB]} dict.'''
    return dbus.Dictionary({
        str(key): dbus.Struct((dbus.Boolean(v[0]), dbus.Boolean(v[1]), dbus.String(v[2]),
                               dbus.String(v[3]), dbus.String(v[4]), dbus.String(v[5]),
                               dbus.Int32(v[6])), signature='bbssssi')
        for key, v in devices.items()
    }, signature='s' + DEVICE)


def set_devices(mock, devices):
    mock.Set(MAIN_IFACE, 'devices', as_devices(devices))
    mock.EmitSignal(MAIN_IFACE, 'changed', '', [])


def switch(mock, device, mounted):
    current = mock.Get(MAIN_IFACE, 'devices')
    devices = {str(k): list(v) for k, v in current.items()}
    for key, value in devices.items():
        if device is None or key == device:
            value[0] = mounted
            value[2] = mock.velmora_points.get(key, '/media/' + key) if mounted else ''
    set_devices(mock, devices)


def load(mock, parameters):
    mock.velmora_points = dict(parameters.get('points', {}))
    mock.velmora_switch = switch
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary(
        {'devices': as_devices(parameters.get('devices', {}))}, signature='sv'))
    mock.AddMethods(MAIN_IFACE, [
        ('mount', 'ss', '', 'self.velmora_switch(self, args[0], True)'),
        ('umount', 's', '', 'self.velmora_switch(self, args[0], False)'),
        ('mountAll', '', '', 'self.velmora_switch(self, None, True)'),
        ('unmountTempory', '', '', 'self.velmora_switch(self, None, False)'),
    ])


@dbus.service.method(MOCK_IFACE, in_signature='a{s' + DEVICE + '}', out_signature='')
def SetDevices(self, devices):
    '''Replaces the device set and emits "changed".'''
    set_devices(self, {str(k): list(v) for k, v in devices.items()})
