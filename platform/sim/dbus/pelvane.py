'''Remote-assistance service of the platform, mocked for python3-dbusmock.

It opens and closes a VNC tunnel and an SSH tunnel to an assistance host and switches the
console's firewall. Each command changes its status property at once, sends a "message" for the
operator and then "changed". Property writes (host, port, login, SSH tunnel port) are stored and
announced only through PropertiesChanged, as the service does; "changed" follows its own commands.

Tunnel status: 0 closed, 1 broken, 2 open, 3 not installed.
Firewall status: 0 enabled, 1 broken, 2 disabled, 3 unknown, 4 not installed.
Parameters (-p JSON) set the starting values of the properties below.
'''

import dbus

BUS_NAME = 'com.korvel.Pelvane'
MAIN_OBJ = '/'
MAIN_IFACE = 'com.korvel.Pelvane.Manager'
SYSTEM_BUS = True

DEFAULTS = {
    'vnc_tunnel_status': dbus.Int32(0),
    'ssh_tunnel_status': dbus.Int32(0),
    'fw_status': dbus.Int32(0),
    'host': dbus.String('192.0.2.10'),
    'port': dbus.Int32(22),
    'ssh_tunnel_port': dbus.Int32(2222),
    'login': dbus.String('assistant'),
}


def change(mock, name, value, message):
    '''Sets a status property, tells the operator and announces the change.'''
    mock.Set(MAIN_IFACE, name, dbus.Int32(value))
    mock.EmitSignal(MAIN_IFACE, 'message', 's', [message])
    mock.EmitSignal(MAIN_IFACE, 'changed', '', [])


def load(mock, parameters):
    props = {}
    for name, default in DEFAULTS.items():
        value = parameters.get(name, default)
        props[name] = dbus.String(value) if isinstance(default, dbus.String) else dbus.Int32(value)
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary(props, signature='sv'))
    mock.pelvane_change = change
    commands = [
        ('openVncTunnel', 'vnc_tunnel_status', 2, 'VNC tunnel opened'),
        ('closeVncTunnel', 'vnc_tunnel_status', 0, 'VNC tunnel closed'),
        ('openSshTunnel', 'ssh_tunnel_status', 2, 'SSH tunnel opened'),
        ('closeSshTunnel', 'ssh_tunnel_status', 0, 'SSH tunnel closed'),
        ('enableUfw', 'fw_status', 0, 'Firewall enabled'),
        ('disableUfw', 'fw_status', 2, 'Firewall disabled'),
    ]
    mock.AddMethods(MAIN_IFACE, [
        (method, '', '', f'self.pelvane_change(self, "{name}", {value}, "{text}")')
        for method, name, value, text in commands
    ] + [
        ('restartUfw', '', '',
         'self.pelvane_change(self, "fw_status", 0, "Firewall restarted")'),
        ('appendUfwExclude', '', '',
         'self.EmitSignal("%s", "message", "s", ["Firewall exception added"])' % MAIN_IFACE),
    ])
