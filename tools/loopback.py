"""A port on 127.0.0.1 for a server a test or the bench starts (a WebDriver,
node_exporter): free when asked, and the server takes it at once."""

import socket


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]
