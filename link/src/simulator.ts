// The plant simulator for tests and demonstrations: an OPC UA server with the nodes of a mapping
// file, playing a casting history on the input nodes in wall-clock time and taking the model's
// results on the output nodes as the plant's controllers would.
//
//   node dist/simulator.js --mapping MAPPING.json --play HISTORY.csv [--port 48410] [--loop]
//                          [--rate 1] [--credentials FILE] [--pki DIR] [--allow-anonymous]
//                          [--verbose]
import { join } from 'node:path';
import {
  DataType,
  DataValue,
  MessageSecurityMode,
  OPCUACertificateManager,
  OPCUAServer,
  SecurityPolicy,
  StatusCodes,
  Variant,
  coerceNodeId,
  type UAObject,
  type UAVariable,
} from 'node-opcua';
import { parseArgs } from './args.js';
import { loadConfig, type LinkConfig } from './config.js';
import { readCredentials } from './credentials.js';
import { readPlayFile, type PlayFile } from './play_file.js';

function say(text: string): void {
  console.log(`plant: ${text}`);
}

function dataTypeOf(quantity: string | undefined): DataType {
  if (quantity === 'heat' || quantity === 'grade' || quantity === 'state') return DataType.String;
  if (quantity === 'healthy' || quantity === 'running') return DataType.Boolean;
  if (quantity === 'heartbeat' || quantity === 'output' || quantity === 'mode') return DataType.Int32;
  return DataType.Double;
}

function browseName(node: string): string {
  const id = coerceNodeId(node);
  return String(id.value).split('.').pop() ?? String(id.value);
}

class Simulator {
  private readonly inputs = new Map<string, UAVariable[]>();
  private readonly heard = new Map<string, unknown>();
  private timer: NodeJS.Timeout | undefined;

  constructor(private readonly server: OPCUAServer, private readonly config: LinkConfig, private readonly verbose: boolean) {}

  build(): void {
    const addressSpace = this.server.engine.addressSpace!;
    const namespace = addressSpace.getOwnNamespace();
    const caster = namespace.addObject({ organizedBy: addressSpace.rootFolder.objects, browseName: 'Caster' });
    const model = namespace.addObject({ organizedBy: addressSpace.rootFolder.objects, browseName: 'Model' });
    // Every node starts without a value until the history or the model gives one.
    const addNode = (parent: UAObject, node: string, type: DataType, writable: boolean): UAVariable => {
      const variable = namespace.addVariable({
        componentOf: parent,
        nodeId: node,
        browseName: browseName(node),
        dataType: type,
        ...(writable ? { accessLevel: 'CurrentRead | CurrentWrite', userAccessLevel: 'CurrentRead | CurrentWrite' } : {}),
        minimumSamplingInterval: 50,
      });
      const empty = type === DataType.String ? '' : type === DataType.Boolean ? false : 0;
      variable.setValueFromSource(new Variant({ dataType: type, value: empty }), StatusCodes.BadWaitingForInitialData);
      return variable;
    };
    for (const input of this.config.inputs) {
      const variable = addNode(caster, input.node, dataTypeOf(input.quantity), false);
      this.inputs.set(input.quantity, [...(this.inputs.get(input.quantity) ?? []), variable]);
    }
    for (const output of this.config.outputs) {
      const variable = addNode(model, output.node, dataTypeOf(output.quantity), true);
      const name = output.quantity ?? `${output.route}#${output.pointer}`;
      variable.on('value_changed', (dv: DataValue) => this.heardOutput(name, dv));
    }
  }

  // Says the first value of each output, every change of the model's health and, when verbose,
  // every heartbeat and every row played.
  private heardOutput(name: string, dv: DataValue): void {
    if (!dv.statusCode.isGood()) return;
    const value = dv.value.value;
    const before = this.heard.get(name);
    this.heard.set(name, value);
    if (before === value) return;
    if (name === 'heartbeat' ? this.verbose : before === undefined || name === 'healthy' || name === 'state')
      say(`${name} = ${value}`);
  }

  /// Plays the history from its start; at its end it starts again (`loop`) or holds.
  play(history: PlayFile, rate: number, loop: boolean): void {
    const start = Date.now();
    let next = 0;
    const step = () => {
      const elapsed = ((Date.now() - start) / 1000) * rate;
      while (next < history.rows.length && history.rows[next].time <= elapsed) {
        const row = history.rows[next++];
        this.apply(row.cells);
        if (this.verbose) say(`row ${row.time} s: ${[...row.cells].map(([k, c]) => `${k}=${'bad' in c ? 'bad' : c.value}`).join(' ')}`);
      }
      if (next < history.rows.length) {
        this.timer = setTimeout(step, Math.max(10, ((history.rows[next].time - elapsed) / rate) * 1000));
      } else if (loop) {
        say('history played: from its start again');
        this.timer = setTimeout(() => this.play(history, rate, loop), 1000 / rate);
      } else {
        say('history played: holding its last values');
      }
    };
    step();
  }

  stop(): void {
    clearTimeout(this.timer);
  }

  private apply(cells: Map<string, { value: number | string } | { bad: true }>): void {
    for (const [name, cell] of cells) {
      for (const variable of this.inputs.get(name) ?? []) {
        const type = dataTypeOf(name);
        if ('bad' in cell) {
          const held = variable.readValue().value;
          variable.setValueFromSource(held, StatusCodes.BadSensorFailure);
        } else {
          const value = type === DataType.String ? String(cell.value) : Number(cell.value);
          variable.setValueFromSource(new Variant({ dataType: type, value }), StatusCodes.Good);
        }
      }
    }
  }
}

async function main(): Promise<void> {
  const options = parseArgs(process.argv.slice(2), ['loop', 'allow-anonymous', 'verbose']);
  if (!options.has('mapping') || !options.has('play')) throw new Error('--mapping MAPPING.json and --play HISTORY.csv are needed');
  const config = loadConfig(options.get('mapping')!);
  const history = readPlayFile(options.get('play')!);
  const credentials = options.has('credentials') ? readCredentials(options.get('credentials')!) : undefined;
  const anonymous = options.has('allow-anonymous');
  if (!credentials && !anonymous) throw new Error('--credentials FILE or --allow-anonymous is needed');
  const pki = options.get('pki') ?? 'link-simulator-pki';
  const port = Number(options.get('port') ?? 48410);
  const certificates = new OPCUACertificateManager({ rootFolder: pki, automaticallyAcceptUnknownCertificate: true });
  await certificates.initialize();
  const server = new OPCUAServer({
    port,
    host: options.get('host') ?? '127.0.0.1',
    hostname: options.get('host') ?? '127.0.0.1',
    serverCertificateManager: certificates,
    certificateFile: join(pki, 'own', 'certs', 'simulator.pem'),
    privateKeyFile: join(pki, 'own', 'private', 'private_key.pem'),
    buildInfo: { productName: 'Tavora plant simulator' },
    securityPolicies: anonymous
      ? [SecurityPolicy.None, SecurityPolicy.Basic256Sha256, SecurityPolicy.Aes128_Sha256_RsaOaep, SecurityPolicy.Aes256_Sha256_RsaPss]
      : [SecurityPolicy.Basic256Sha256, SecurityPolicy.Aes128_Sha256_RsaOaep, SecurityPolicy.Aes256_Sha256_RsaPss],
    securityModes: anonymous ? [MessageSecurityMode.None, MessageSecurityMode.Sign, MessageSecurityMode.SignAndEncrypt] : [MessageSecurityMode.SignAndEncrypt],
    allowAnonymous: anonymous,
    userManager: { isValidUser: (user: string, password: string) => !!credentials && user === credentials.user && password === credentials.password },
  });
  await server.initialize();
  const simulator = new Simulator(server, config, options.has('verbose'));
  simulator.build();
  await server.start();
  say(`listening at ${server.getEndpointUrl()} (${history.rows.length} rows of ${options.get('play')})`);
  simulator.play(history, Number(options.get('rate') ?? 1), options.has('loop'));
  await new Promise<void>((done) => {
    process.once('SIGINT', done);
    process.once('SIGTERM', done);
  });
  simulator.stop();
  await server.shutdown(0);
  say('stopped');
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(`plant: ${(e as Error).message}`);
    process.exit(1);
  },
);
