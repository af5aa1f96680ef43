"""Gateway calls as the app encodes them, for the scripts that drive tarvelo-server over HTTP."""
import struct


def amf3_string(text):
    data = text.encode()
    assert len(data) < 64, "the short form of the AMF3 length only"
    return bytes([len(data) * 2 + 1]) + data


def amf3_text(text):
    return b'\x06' + amf3_string(text)


def packet(method, members):
    # AMF0 envelope, version 3, one message whose argument array holds one AMF3 object,
    # as the app sends it.
    obj = b'\x0a\x0b\x01' + b''.join(amf3_string(k) + v for k, v in members) + b'\x01'
    arguments = b'\x0a\x00\x00\x00\x01' + b'\x11' + obj
    message = (struct.pack('>H', len(method)) + method.encode() + struct.pack('>H', 2) + b'/1'
               + b'\xff\xff\xff\xff' + arguments)
    return b'\x00\x03\x00\x00\x00\x01' + message
