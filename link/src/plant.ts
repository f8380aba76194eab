// The connection to the plant's OPC UA server: the client with its own certificate, a signed
// and encrypted session with the user's credentials (anything weaker only when the mapping file
// says so), one subscription for the inputs at the input period and the writes of the outputs.
// A lost connection is built up again from nothing with growing pauses (back-off), so that a
// restarted server, whose old session and subscription are gone, is found again.
import { existsSync } from 'node:fs';
import { hostname } from 'node:os';
import { join } from 'node:path';
import {
  AttributeIds,
  ClientMonitoredItemGroup,
  ClientSubscription,
  DataType,
  MessageSecurityMode,
  OPCUACertificateManager,
  OPCUAClient,
  SecurityPolicy,
  TimestampsToReturn,
  UserTokenType,
  type ClientSession,
  type DataValue,
  type UserIdentityInfo,
} from 'node-opcua';
import type { LinkConfig } from './config.js';
import type { Credentials } from './credentials.js';
import { Code, type Reporter } from './messages.js';
import type { Sample } from './signal_check.js';

export interface PlantListener {
  sample(input: number, sample: Sample): void;
  connected(): void;
  lost(): void;
}

const policyOf = {
  None: SecurityPolicy.None,
  Basic256Sha256: SecurityPolicy.Basic256Sha256,
  Aes128_Sha256_RsaOaep: SecurityPolicy.Aes128_Sha256_RsaOaep,
  Aes256_Sha256_RsaPss: SecurityPolicy.Aes256_Sha256_RsaPss,
};
const modeOf = {
  None: MessageSecurityMode.None,
  Sign: MessageSecurityMode.Sign,
  SignAndEncrypt: MessageSecurityMode.SignAndEncrypt,
};

/// Where a value of this built-in data type (its numeric node id) is written as.
function writtenAs(typeId: number): DataType {
  return typeId >= DataType.Boolean && typeId <= DataType.String ? (typeId as DataType) : DataType.Double;
}

function sampleOf(dv: DataValue): Sample {
  const value = dv.value?.value;
  const plain = typeof value === 'bigint' ? Number(value) : value;
  return { value: plain ?? null, good: dv.statusCode.isGood(), status: dv.statusCode.name };
}

function converted(value: number | string | boolean, type: DataType): unknown {
  if (type === DataType.String) return String(value);
  if (type === DataType.Boolean) return typeof value === 'boolean' ? value : value !== 0;
  const n = typeof value === 'boolean' ? (value ? 1 : 0) : Number(value);
  if (type === DataType.Double || type === DataType.Float) return n;
  return Math.round(n);
}

export class PlantConnection {
  private client: OPCUAClient | undefined;
  private session: ClientSession | undefined;
  private subscription: ClientSubscription | undefined;
  private outputTypes: DataType[] = [];
  private stopped = false;
  private up = false;
  private wake: (() => void) | undefined;
  private lostSince: number | undefined;
  private everConnected = false;
  private refusedOutputs = new Set<number>();
  private certificates: OPCUACertificateManager | undefined;

  constructor(
    private readonly config: LinkConfig,
    private readonly pki: string,
    private readonly credentials: Credentials | undefined,
    private readonly reporter: Reporter,
    private readonly listener: PlantListener,
  ) {}

  isUp(): boolean {
    return this.up;
  }

  /// Connects and keeps connecting until stopped.
  async run(): Promise<void> {
    let pause = this.config.reconnectFirst;
    while (!this.stopped) {
      try {
        await this.connect();
        pause = this.config.reconnectFirst;
        await new Promise<void>((done) => (this.wake = done));
      } catch (e) {
        this.notConnected(e as Error, pause);
      }
      await this.teardown();
      if (this.stopped) break;
      await this.sleep(pause);
      pause = Math.min(pause * 2, this.config.reconnectLongest);
    }
  }

  async stop(): Promise<void> {
    this.stopped = true;
    this.wake?.();
    await this.teardown();
    await this.certificates?.dispose();
  }

  /// Writes the outputs that have a value; a node that refuses is said once until it takes one.
  async write(values: Map<number, number | string | boolean>): Promise<void> {
    const session = this.session;
    if (!session || !this.up || values.size === 0) return;
    const indices = [...values.keys()];
    const nodes = indices.map((i) => ({
      nodeId: this.config.outputs[i].node,
      attributeId: AttributeIds.Value,
      value: { value: { dataType: this.outputTypes[i], value: converted(values.get(i)!, this.outputTypes[i]) } },
    }));
    let results;
    try {
      results = await session.write(nodes);
    } catch {
      return; // the connection's own watch says what went wrong
    }
    results.forEach((status, n) => {
      const i = indices[n];
      if (status.isGood()) this.refusedOutputs.delete(i);
      else if (!this.refusedOutputs.has(i)) {
        this.refusedOutputs.add(i);
        const out = this.config.outputs[i];
        this.reporter.say('W', Code.OutputNotPublished, `Plant link: output ${out.quantity ?? out.route + '#' + out.pointer} cannot be written to ${out.node}: ${status.name}`);
      }
    });
  }

  private sleep(seconds: number): Promise<void> {
    return new Promise((done) => {
      const timer = setTimeout(done, seconds * 1000);
      this.wake = () => {
        clearTimeout(timer);
        done();
      };
    });
  }

  private notConnected(e: Error, pause: number): void {
    if (this.lostSince !== undefined) return;
    this.lostSince = Date.now();
    const untrusted = /untrusted|BadCertificate|certificate/i.test(e.message);
    if (untrusted && !this.config.trustUnknownServer)
      this.reporter.say('W', Code.ServerNotTrusted, `Plant link: the certificate of ${this.config.endpoint} is not trusted: ` +
        `move it from ${join(this.pki, 'rejected')} into ${join(this.pki, 'trusted', 'certs')} to trust it`);
    this.reporter.say('W', Code.PlantLost, `Plant link: cannot reach ${this.config.endpoint} (${e.message.split('\n')[0]}): ` +
      `trying again from ${pause} s to every ${this.config.reconnectLongest} s; the model runs on the held values`);
  }

  private lostConnection(why: string): void {
    if (!this.up) return;
    this.up = false;
    this.lostSince = Date.now();
    this.listener.lost();
    this.reporter.say('W', Code.PlantLost, `Plant link: connection to ${this.config.endpoint} lost (${why}): ` +
      `trying again from ${this.config.reconnectFirst} s to every ${this.config.reconnectLongest} s; the model runs on the held values`);
    this.wake?.();
  }

  private async certificateManager(): Promise<OPCUACertificateManager> {
    if (!this.certificates) {
      this.certificates = new OPCUACertificateManager({
        rootFolder: this.pki,
        automaticallyAcceptUnknownCertificate: this.config.trustUnknownServer,
      });
      await this.certificates.initialize();
    }
    return this.certificates;
  }

  private async connect(): Promise<void> {
    const certificates = await this.certificateManager();
    const certificateFile = join(this.pki, 'own', 'certs', 'tavora-link.pem');
    const fresh = !existsSync(certificateFile);
    const client = OPCUAClient.create({
      applicationName: 'Tavora plant link',
      applicationUri: `urn:${hostname()}:Tavora:PlantLink`,
      clientCertificateManager: certificates,
      certificateFile,
      privateKeyFile: join(this.pki, 'own', 'private', 'private_key.pem'),
      securityMode: modeOf[this.config.mode],
      securityPolicy: policyOf[this.config.policy],
      endpointMustExist: false,
      keepSessionAlive: true,
      requestedSessionTimeout: 60000,
      // The reconnection is this class's own; the client tries once.
      connectionStrategy: { maxRetry: 0, initialDelay: 100, maxDelay: 200 },
    });
    this.client = client;
    client.on('connection_lost', () => this.lostConnection('the server closed it or stopped answering'));
    client.on('close', () => this.lostConnection('closed'));
    await client.connect(this.config.endpoint);
    if (fresh && existsSync(certificateFile))
      this.reporter.say('M', Code.CertificateCreated, `Plant link: certificate created: ${certificateFile}`);
    const identity: UserIdentityInfo = this.credentials
      ? { type: UserTokenType.UserName, userName: this.credentials.user, password: this.credentials.password }
      : { type: UserTokenType.Anonymous };
    this.session = await client.createSession(identity);
    this.session.on('session_closed', () => this.lostConnection('session closed'));
    await this.readOutputTypes(this.session);
    await this.subscribe(this.session);
    this.up = true;
    const again = this.everConnected && this.lostSince !== undefined;
    const after = again ? ` after ${Math.round((Date.now() - this.lostSince!) / 1000)} s` : '';
    this.lostSince = undefined;
    this.everConnected = true;
    this.reporter.say('M', Code.PlantConnected, `Plant link: ${again ? 'reconnected' : 'connected'} to ${this.config.endpoint}${after} ` +
      `(${this.config.policy}, ${this.config.mode}, ${this.credentials ? 'user ' + this.credentials.user : 'anonymous'})`);
    this.listener.connected();
  }

  private async readOutputTypes(session: ClientSession): Promise<void> {
    if (this.config.outputs.length === 0) return;
    const types = await session.read(this.config.outputs.map((o) => ({ nodeId: o.node, attributeId: AttributeIds.DataType })));
    this.outputTypes = types.map((dv) => {
      const id = dv.value?.value;
      return writtenAs(id && id.namespace === 0 && typeof id.value === 'number' ? id.value : DataType.Double);
    });
  }

  private async subscribe(session: ClientSession): Promise<void> {
    if (this.config.inputs.length === 0) return;
    const period = this.config.inputPeriod * 1000;
    // Sampled at a quarter and reported at half the input period: a change reaches the model
    // within one period.
    const subscription = await session.createSubscription2({
      requestedPublishingInterval: period / 2,
      requestedLifetimeCount: 120,
      requestedMaxKeepAliveCount: 10,
      maxNotificationsPerPublish: 0,
      publishingEnabled: true,
      priority: 10,
    });
    this.subscription = subscription;
    subscription.on('terminated', () => this.lostConnection('subscription ended'));
    const group = ClientMonitoredItemGroup.create(
      subscription,
      this.config.inputs.map((i) => ({ nodeId: i.node, attributeId: AttributeIds.Value })),
      { samplingInterval: period / 4, queueSize: 1, discardOldest: true },
      TimestampsToReturn.Both,
    );
    group.on('changed', (_item, dv: DataValue, index: number) => this.listener.sample(index, sampleOf(dv)));
    await new Promise<void>((done, fail) => {
      group.once('initialized', () => done());
      group.once('err', (e: unknown) => fail(new Error(String(e))));
    });
    // An input the server does not have is a signal with a bad status.
    group.monitoredItems.forEach((item, index) => {
      const status = item.statusCode;
      if (status && status.isBad()) this.listener.sample(index, { value: null, good: false, status: status.name });
    });
  }

  private async teardown(): Promise<void> {
    const { client, session, subscription } = this;
    this.client = undefined;
    this.session = undefined;
    this.subscription = undefined;
    this.up = false;
    try {
      await subscription?.terminate();
    } catch {}
    try {
      await session?.close();
    } catch {}
    try {
      client?.removeAllListeners();
      await client?.disconnect();
    } catch {}
  }
}
