// A minimal WebSocket server (RFC 6455, unfragmented text frames) standing in for the backend's
// bridge endpoint in tests. Listens on the loopback interface only.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';

const GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';

function frame(opcode, payload) {
  const body = Buffer.from(payload);
  let header;
  if (body.length < 126) {
    header = Buffer.from([0x80 | opcode, body.length]);
  } else if (body.length < 65536) {
    header = Buffer.alloc(4);
    header[0] = 0x80 | opcode;
    header[1] = 126;
    header.writeUInt16BE(body.length, 2);
  } else {
    header = Buffer.alloc(10);
    header[0] = 0x80 | opcode;
    header[1] = 127;
    header.writeBigUInt64BE(BigInt(body.length), 2);
  }
  return Buffer.concat([header, body]);
}

class Connection {
  constructor(socket) {
    this.socket = socket;
    this.received = [];
    this.closed = false;
    let pending = Buffer.alloc(0);
    socket.on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      for (;;) {
        const parsed = this.#parse(pending);
        if (!parsed) break;
        pending = pending.subarray(parsed.used);
        if (parsed.opcode === 0x8) {
          this.close();
        } else if (parsed.opcode === 0x1) {
          this.received.push(parsed.payload.toString('utf8'));
        }
      }
    });
    socket.on('close', () => { this.closed = true; });
    socket.on('error', () => { this.closed = true; });
  }

  #parse(buffer) {
    if (buffer.length < 2) return null;
    const opcode = buffer[0] & 0x0f;
    const masked = (buffer[1] & 0x80) !== 0;
    let length = buffer[1] & 0x7f;
    let at = 2;
    if (length === 126) {
      if (buffer.length < 4) return null;
      length = buffer.readUInt16BE(2);
      at = 4;
    } else if (length === 127) {
      if (buffer.length < 10) return null;
      length = Number(buffer.readBigUInt64BE(2));
      at = 10;
    }
    const maskAt = at;
    if (masked) at += 4;
    if (buffer.length < at + length) return null;
    const payload = Buffer.from(buffer.subarray(at, at + length));
    if (masked) {
      for (let i = 0; i < payload.length; i++) payload[i] ^= buffer[maskAt + (i % 4)];
    }
    return { opcode, payload, used: at + length };
  }

  send(text) {
    this.socket.write(frame(0x1, text));
  }

  // A close frame, then the end of the TCP connection: the backend going away.
  close() {
    if (!this.closed) {
      this.closed = true;
      this.socket.end(frame(0x8, Buffer.alloc(0)));
    }
  }
}

// Starts a server; `onConnection(connection)` runs for every upgraded connection on /bridge.
export async function startBridgeServer(onConnection) {
  const connections = [];
  const server = createServer((req, res) => { res.writeHead(404); res.end(); });
  server.on('upgrade', (req, socket) => {
    if (req.url !== '/bridge') {
      socket.end('HTTP/1.1 400 Bad Request\r\n\r\n');
      return;
    }
    const accept = createHash('sha1').update(req.headers['sec-websocket-key'] + GUID).digest('base64');
    socket.write('HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
      `Sec-WebSocket-Accept: ${accept}\r\n\r\n`);
    const connection = new Connection(socket);
    connections.push(connection);
    onConnection(connection);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    address: `ws://127.0.0.1:${server.address().port}/bridge`,
    connections,
    async stop() {
      for (const c of connections) c.socket.destroy();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
