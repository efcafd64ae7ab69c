'''Extras for python3-dbusmock's networkmanager template, loaded into the running mock with
AddTemplate (after the template itself, which must have been started with the parameter
Version "1.42.4" so that clients take their NetworkManager 1.x paths).

What the template lacks and the console's network pages need:
- IPv4 configuration objects linked from a device's Ip4Config property, and Ip4Address
  (SetDeviceIp4Config, SetDeviceIp4Address);
- bond devices (AddBondDevice), device removal (RemoveDevice), device states (SetDeviceState);
- access points with their own WPA, RSN and privacy flags (AddAccessPointWithFlags);
- GetSecrets answering the secrets of a setting ({"802-11-wireless-security": {"psk": ...}}),
  GetSettings without secrets, and Update replacing the stored settings as NetworkManager does;
- AddAndActivateConnection storing the given profile as it is, also for the hidden-network
  access-point path "/", and DeactivateConnection touching only the connection's own devices;
- activations that stay under way until the test ends them (SetActivationState,
  SetActiveConnectionState);
- reads of one object answered late, after others' (HoldReads, HeldReads, ReleaseReads).

Every property change goes out as org.freedesktop.DBus.Properties.PropertiesChanged.
Left out: DHCP, IPv6 configuration, routing, real activation (everything activates at once
unless SetActivationState says otherwise), agents and secret flags, the checkpoint and
statistics interfaces.
'''

import socket

import dbus

import dbusmock
from dbusmock import MOCK_IFACE
from dbusmock.templates import networkmanager as nm

BUS_NAME = 'org.freedesktop.NetworkManager'
MAIN_OBJ = '/org/freedesktop'
SYSTEM_BUS = True

PROPERTIES_IFACE = 'org.freedesktop.DBus.Properties'
IP4CONFIG_IFACE = 'org.freedesktop.NetworkManager.IP4Config'
BOND_IFACE = 'org.freedesktop.NetworkManager.Device.Bond'
SECRET_KEYS = ('psk', 'wep-key0', 'wep-key1', 'wep-key2', 'wep-key3', 'password', 'secrets')

_ip4_configs = [0]
# Objects whose GetAll calls wait for ReleaseReads: path -> [(interface, reply, error)].
_held_reads = {}
# The state new activations start in: 2 activated; 1 activating leaves their end to the test.
_activation_state = [2]


def _announce(obj, iface, changes):
    '''Stores the properties and tells the clients the way NetworkManager 1.x does.'''
    obj.props.setdefault(iface, {}).update(changes)
    obj.EmitSignal(PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as',
                   [iface, dbus.Dictionary(changes, signature='sv'), dbus.Array([], signature='s')])


def _network_order(address):
    '''An IPv4 address as NetworkManager's uint32 properties carry it.'''
    return dbus.UInt32(int.from_bytes(socket.inet_aton(address), 'little'))


def _get_secrets(self, setting):
    stored = self.settings.get(setting, {})
    secrets = dbus.Dictionary({k: stored[k] for k in SECRET_KEYS if k in stored and k != 'secrets'},
                              signature='sv')
    return dbus.Dictionary({setting: secrets}, signature='sa{sv}')


def _get_settings(self):
    result = dbus.Dictionary({}, signature='sa{sv}')
    for name, setting in self.settings.items():
        result[name] = dbus.Dictionary({k: v for k, v in setting.items() if k not in SECRET_KEYS},
                                       signature='sv')
    return result


def _update(self, settings):
    settings_obj = dbusmock.get_object(nm.SETTINGS_OBJ)
    if self.connection_path not in settings_obj.ListConnections():
        raise dbus.exceptions.DBusException(f'Connection {self.connection_path} does not exist',
                                            name=nm.MANAGER_IFACE + '.DoesNotExist')
    old = self.settings
    new = dbus.Dictionary({k: dbus.Dictionary(v, signature='sv') for k, v in settings.items()},
                          signature='sa{sv}')
    # Secrets not sent again are kept, as with a secret agent.
    for name, setting in old.items():
        if name in new:
            for key in SECRET_KEYS:
                if key in setting and key not in new[name]:
                    new[name][key] = setting[key]
    self.settings = new
    self.EmitSignal(nm.CSETTINGS_IFACE, 'Updated', '', [])


def _deactivate(self, active_path):
    active = dbusmock.get_object(active_path)
    devices = active.Get(nm.ACTIVE_CONNECTION_IFACE, 'Devices')
    if devices:
        for device in devices:
            nm.RemoveActiveConnection(self, device, active_path)
        return
    manager = dbusmock.get_object(nm.MANAGER_OBJ)
    active_connections = manager.Get(nm.MANAGER_IFACE, 'ActiveConnections')
    active_connections.remove(dbus.ObjectPath(active_path))
    _announce(manager, nm.MANAGER_IFACE, {'ActiveConnections': active_connections})
    self.object_manager_emit_removed(active_path)
    self.RemoveObject(active_path)


def _add_and_activate(self, settings, device, access_point):
    settings_obj = dbusmock.get_object(nm.SETTINGS_OBJ)
    connection = settings['connection']
    # Activated below on the given device, not on whichever the template would pick.
    autoconnect = connection.pop('autoconnect', None)
    path = settings_obj.SettingsAddConnection(settings)
    if autoconnect is not None:
        dbusmock.get_object(path).settings['connection']['autoconnect'] = autoconnect
    active = nm.activate_connection(self, path, device, access_point)
    if _activation_state[0] != 2:
        dbusmock.get_object(active).props[nm.ACTIVE_CONNECTION_IFACE]['State'] = dbus.UInt32(_activation_state[0])
    return (dbus.ObjectPath(path), active)


@dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='s', out_signature='a{sv}',
                     async_callbacks=('reply', 'error'))
def _held_get_all(self, interface_name, reply, error):
    _held_reads[self.path].append((interface_name, reply, error))


def _hold(obj):
    obj.methods.setdefault(dbus.PROPERTIES_IFACE, {})['GetAll'] = ('s', 'a{sv}', None, _held_get_all)


def load(_mock, _parameters):
    # The template's helpers are looked up when called, so the module's names are replaced.
    nm.ConnectionGetSecrets = _get_secrets
    nm.ConnectionGetSettings = _get_settings
    nm.ConnectionUpdate = _update
    manager = dbusmock.get_object(nm.MANAGER_OBJ)
    manager.deactivate_connection = _deactivate
    manager.add_and_activate_connection = _add_and_activate
    settings_obj = dbusmock.get_object(nm.SETTINGS_OBJ)
    for path in settings_obj.ListConnections():
        obj = dbusmock.get_object(path)
        obj.ConnectionGetSecrets = _get_secrets
        obj.ConnectionGetSettings = _get_settings
        obj.ConnectionUpdate = _update



@dbus.service.method(MOCK_IFACE, in_signature='sassas', out_signature='s')
def SetDeviceIp4Config(self, device_path, entries, gateway, nameservers):
    '''Gives the device a new IPv4 configuration: addresses as "address/prefix", the gateway
    ("" for none) and the name servers. Ip4Address becomes the first address (0 without one).
    Returns the configuration's path.'''
    addresses = [(e.split('/')[0], int(e.split('/')[1])) for e in entries]
    _ip4_configs[0] += 1
    path = f'/org/freedesktop/NetworkManager/IP4Config/{_ip4_configs[0]}'
    address_data = dbus.Array([dbus.Dictionary({'address': dbus.String(a), 'prefix': dbus.UInt32(p)},
                                               signature='sv') for a, p in addresses], signature='a{sv}')
    self.AddObject(path, IP4CONFIG_IFACE, {
        'AddressData': address_data,
        'Addresses': dbus.Array([dbus.Array([_network_order(a), dbus.UInt32(p),
                                             _network_order(gateway or '0.0.0.0')], signature='u')
                                 for a, p in addresses], signature='au'),
        'Gateway': dbus.String(gateway),
        'NameserverData': dbus.Array([dbus.Dictionary({'address': dbus.String(n)}, signature='sv')
                                      for n in nameservers], signature='a{sv}'),
        'Nameservers': dbus.Array([_network_order(n) for n in nameservers], signature='u'),
        'RouteData': dbus.Array([], signature='a{sv}'),
        'Routes': dbus.Array([], signature='au'),
        'Searches': dbus.Array([], signature='s'),
        'Domains': dbus.Array([], signature='s'),
        'DnsOptions': dbus.Array([], signature='s'),
        'DnsPriority': dbus.Int32(100),
        'WinsServerData': dbus.Array([], signature='s'),
        'WinsServers': dbus.Array([], signature='u'),
    }, [])
    self.object_manager_emit_added(path)
    if path in _held_reads:
        _hold(dbusmock.get_object(path))
    device = dbusmock.get_object(device_path)
    first = addresses[0][0] if addresses else '0.0.0.0'
    _announce(device, nm.DEVICE_IFACE, {'Ip4Config': dbus.ObjectPath(path), 'Ip4Address': _network_order(first)})
    return path


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def SetDeviceIp4Address(_self, device_path, address):
    '''Sets only the device's Ip4Address property.'''
    _announce(dbusmock.get_object(device_path), nm.DEVICE_IFACE, {'Ip4Address': _network_order(address)})


@dbus.service.method(MOCK_IFACE, in_signature='su', out_signature='')
def SetDeviceState(_self, device_path, state):
    '''Moves the device to a state, with the property change and StateChanged.'''
    device = dbusmock.get_object(device_path)
    old = device.Get(nm.DEVICE_IFACE, 'State')
    _announce(device, nm.DEVICE_IFACE, {'State': dbus.UInt32(state),
                                        'StateReason': dbus.Struct((dbus.UInt32(state), dbus.UInt32(0)))})
    device.EmitSignal(nm.DEVICE_IFACE, 'StateChanged', 'uuu', [dbus.UInt32(state), old, dbus.UInt32(0)])


@dbus.service.method(MOCK_IFACE, in_signature='ssi', out_signature='s')
def AddBondDevice(self, device_name, iface_name, state):
    '''Adds a bond device (device type 10). Returns its path.'''
    path = '/org/freedesktop/NetworkManager/Devices/' + device_name
    self.AddObject(path, BOND_IFACE, {'HwAddress': dbus.String('02:00:00:00:00:10'),
                                      'Carrier': True,
                                      'Slaves': dbus.Array([], signature='o')}, [])
    dbusmock.get_object(path).AddProperties(nm.DEVICE_IFACE, {
        'DeviceType': dbus.UInt32(10),
        'State': dbus.UInt32(state),
        'StateReason': (dbus.UInt32(state), dbus.UInt32(0)),
        'Interface': iface_name,
        'IpInterface': iface_name,
        'ActiveConnection': dbus.ObjectPath('/'),
        'AvailableConnections': dbus.Array([], signature='o'),
        'AutoConnect': False,
        'Managed': True,
        'Driver': 'bonding',
    })
    self.object_manager_emit_added(path)
    manager = dbusmock.get_object(nm.MANAGER_OBJ)
    devices = manager.Get(nm.MANAGER_IFACE, 'Devices')
    devices.append(path)
    _announce(manager, nm.MANAGER_IFACE, {'Devices': devices})
    manager.EmitSignal(nm.MANAGER_IFACE, 'DeviceAdded', 'o', [path])
    return path


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def RemoveDevice(self, device_path):
    '''Takes a device away, announced with DeviceRemoved.'''
    manager = dbusmock.get_object(nm.MANAGER_OBJ)
    devices = manager.Get(nm.MANAGER_IFACE, 'Devices')
    devices.remove(dbus.ObjectPath(device_path))
    _announce(manager, nm.MANAGER_IFACE, {'Devices': devices})
    manager.EmitSignal(nm.MANAGER_IFACE, 'DeviceRemoved', 'o', [device_path])
    self.object_manager_emit_removed(device_path)
    self.RemoveObject(device_path)


@dbus.service.method(MOCK_IFACE, in_signature='ssssyuuu', out_signature='s')
def AddAccessPointWithFlags(self, device_path, ap_name, ssid, hw_address, strength, flags, wpa_flags, rsn_flags):
    '''An access point with its own privacy, WPA and RSN flags (the template gives WPA and RSN
    the same value). The SSID is taken as UTF-8. Returns its path.'''
    device = dbusmock.get_object(device_path)
    path = '/org/freedesktop/NetworkManager/AccessPoint/' + ap_name
    self.AddObject(path, nm.ACCESS_POINT_IFACE, {
        'Ssid': dbus.ByteArray(ssid.encode('UTF-8')),
        'HwAddress': dbus.String(hw_address),
        'Flags': dbus.UInt32(flags),
        'LastSeen': dbus.Int32(1),
        'Frequency': dbus.UInt32(2437),
        'MaxBitrate': dbus.UInt32(54000),
        'Mode': dbus.UInt32(2),
        'RsnFlags': dbus.UInt32(rsn_flags),
        'WpaFlags': dbus.UInt32(wpa_flags),
        'Strength': dbus.Byte(strength),
    }, [])
    self.object_manager_emit_added(path)
    device.access_points.append(path)
    aps = device.Get(nm.WIRELESS_DEVICE_IFACE, 'AccessPoints')
    aps.append(dbus.ObjectPath(path))
    _announce(device, nm.WIRELESS_DEVICE_IFACE, {'AccessPoints': aps})
    device.EmitSignal(nm.WIRELESS_DEVICE_IFACE, 'AccessPointAdded', 'o', [path])
    return path


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def SetActivationState(_self, state):
    '''The state the next activations start in: 2 (activated, the default) or 1 (activating).'''
    _activation_state[0] = int(state)


@dbus.service.method(MOCK_IFACE, in_signature='su', out_signature='')
def SetActiveConnectionState(_self, active_path, state):
    '''Moves an activation on (2 activated, 4 deactivated), with the property change and
    StateChanged.'''
    active = dbusmock.get_object(active_path)
    _announce(active, nm.ACTIVE_CONNECTION_IFACE, {'State': dbus.UInt32(state)})
    active.EmitSignal(nm.ACTIVE_CONNECTION_IFACE, 'StateChanged', 'uu', [dbus.UInt32(state), dbus.UInt32(0)])


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def HoldReads(_self, path):
    '''GetAll of the object at `path` (one made later by SetDeviceIp4Config too) is answered
    only at ReleaseReads, with the values it has then; everything else is answered meanwhile.'''
    _held_reads.setdefault(path, [])
    if path in dbusmock.get_objects():
        _hold(dbusmock.get_object(path))


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='u')
def HeldReads(_self, path):
    '''How many reads of the object wait.'''
    return dbus.UInt32(len(_held_reads.get(path, [])))


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='u')
def ReleaseReads(_self, path):
    '''Answers the object's held reads, oldest first, and its later ones at once. Returns how
    many were held.'''
    held = _held_reads.pop(path, [])
    if path in dbusmock.get_objects():
        obj = dbusmock.get_object(path)
        obj.methods.get(dbus.PROPERTIES_IFACE, {}).pop('GetAll', None)
        for interface_name, reply, error in held:
            try:
                reply(obj.GetAll(interface_name))
            except dbus.exceptions.DBusException as e:
                error(e)
    return dbus.UInt32(len(held))
