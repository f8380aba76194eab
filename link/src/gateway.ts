// The plant link's gateway: hears the caster's controllers over OPC UA, checks each value and
// hands the good ones to the model as transient inputs; publishes the model's results, a
// heartbeat and a "model healthy" flag back to the plant.
//
//   node dist/gateway.js --config MAPPING.json [--model http://127.0.0.1:8080/] [--pki DIR]
//                        [--endpoint opc.tcp://…] [--quiet]
import { parseArgs } from './args.js';
import { ConfigError, loadConfig, type LinkConfig } from './config.js';
import { readCredentials, type Credentials } from './credentials.js';
import { Code, Reporter } from './messages.js';
import { ModelClient, errorText, type Answer } from './model_client.js';
import { Health, atPointer, modelQuantity, nodeValue, type Published } from './outputs.js';
import { PlantConnection } from './plant.js';
import { SignalCheck, type Report } from './signal_check.js';

const configurationStatus = 2;

const now = () => Date.now() / 1000;

// Says a condition once when it begins and once when it ends.
class Condition {
  private text: string | undefined;
  constructor(private readonly reporter: Reporter) {}
  set(code: number, text: string): void {
    if (this.text === text) return;
    this.text = text;
    this.reporter.say('W', code, text);
  }
  clear(code: number, text: string): void {
    if (this.text === undefined) return;
    this.text = undefined;
    this.reporter.say('M', code, text);
  }
}

class Gateway {
  private readonly checks: SignalCheck[];
  private readonly plant: PlantConnection;
  private readonly health = new Health();
  private readonly sent = new Map<string, number | string>();
  private readonly refused = new Map<string, string>();
  private readonly missingRoutes = new Set<string>();
  private readonly modelDown: Condition;
  private readonly modelRefuses: Condition;
  private sendTimer: NodeJS.Timeout | undefined;
  private timers: NodeJS.Timeout[] = [];
  private sending = false;

  constructor(
    private readonly config: LinkConfig,
    private readonly model: ModelClient,
    private readonly reporter: Reporter,
    pki: string,
    credentials: Credentials | undefined,
  ) {
    this.checks = config.inputs.map((s) => new SignalCheck(s));
    this.modelDown = new Condition(reporter);
    this.modelRefuses = new Condition(reporter);
    this.plant = new PlantConnection(config, pki, credentials, reporter, {
      sample: (i, s) => {
        this.say(this.checks[i].sample(s, now()));
        this.soon();
      },
      connected: () => this.soon(),
      lost: () => {},
    });
  }

  start(): void {
    void this.plant.run();
    this.every(this.config.inputPeriod, () => {
      for (const c of this.checks) this.say(c.tick(now()));
      void this.sendInputs();
    });
    this.every(this.config.outputPeriod, () => void this.publishOutputs());
    this.every(this.config.heartbeatPeriod, () => void this.beat());
  }

  /// The plant is told that the model's results stop here, then the connection closes.
  async stop(): Promise<void> {
    for (const t of this.timers) clearInterval(t);
    clearTimeout(this.sendTimer);
    this.health.update(undefined, now());
    this.health.state = 'stopped';
    await this.plant.write(this.linkValues());
    await this.plant.stop();
  }

  private every(seconds: number, run: () => void): void {
    this.timers.push(setInterval(run, seconds * 1000));
  }

  private say(reports: Report[]): void {
    for (const r of reports) this.reporter.say(r.kind, r.code, r.text);
  }

  // A new value goes to the model at once (values arriving together go together).
  private soon(): void {
    if (this.sendTimer) return;
    this.sendTimer = setTimeout(() => {
      this.sendTimer = undefined;
      void this.sendInputs();
    }, 20);
  }

  private changedInputs(): Record<string, number | string> {
    const values: Record<string, number | string> = {};
    for (const c of this.checks) {
      const v = c.value();
      if (v !== undefined && this.sent.get(c.signal.quantity) !== v) values[c.signal.quantity] = v;
    }
    return values;
  }

  private async sendInputs(): Promise<void> {
    if (this.sending) return this.soon();
    const values = this.changedInputs();
    if (Object.keys(values).length === 0) return;
    this.sending = true;
    try {
      const answer = await this.model.post('/api/transient', { values, source: 'plant link' });
      this.modelReached();
      this.takeAnswer(answer, values);
    } catch (e) {
      this.modelLost(e as Error);
    } finally {
      this.sending = false;
    }
  }

  private takeAnswer(answer: Answer, values: Record<string, number | string>): void {
    if (answer.status !== 200) {
      // Everything goes again once the model takes values.
      this.sent.clear();
      const why = answer.status === 404 ? 'the model has no transient input' : errorText(answer);
      this.modelRefuses.set(Code.NoOutsideValues, `Plant link: the model takes no plant values now (${why}); the link keeps trying`);
      return;
    }
    this.modelRefuses.clear(Code.NoOutsideValues, 'Plant link: the model takes the plant values');
    for (const name of answer.body?.accepted ?? []) {
      this.sent.set(name, values[name]);
      this.refused.delete(name);
    }
    for (const r of answer.body?.refused ?? []) {
      this.sent.set(r.name, values[r.name]);
      if (this.refused.get(r.name) === r.reason) continue;
      this.refused.set(r.name, r.reason);
      this.reporter.say('W', Code.ValueRefused, `Plant link: the model refused ${r.name} = ${values[r.name]}: ${r.reason}`);
    }
  }

  private modelReached(): void {
    this.modelDown.clear(Code.ModelAnswers, `Plant link: the model at ${this.model.base} answers again`);
  }

  private modelLost(e: Error): void {
    this.sent.clear();
    this.modelDown.set(Code.ModelUnreachable, `Plant link: the model does not answer (${e.message}); ` +
      'the plant is told it is not healthy, and the values go when it answers');
  }

  private linkValues(): Map<number, Published> {
    const values = new Map<number, Published>();
    this.config.outputs.forEach((o, i) => {
      if (o.quantity === 'heartbeat') values.set(i, this.health.heartbeat);
      else if (o.quantity === 'healthy') values.set(i, this.health.healthy);
      else if (o.quantity === 'state') values.set(i, this.health.state);
    });
    return values;
  }

  private async beat(): Promise<void> {
    let status: any;
    try {
      const answer = await this.model.get('/api/status');
      if (answer.status === 200) status = answer.body;
      this.modelReached();
    } catch (e) {
      this.modelLost(e as Error);
    }
    this.health.update(status, now());
    await this.plant.write(this.linkValues());
  }

  private async fetchRoute(route: string): Promise<unknown> {
    try {
      const answer = await this.model.get(route);
      if (answer.status === 200) {
        this.missingRoutes.delete(route);
        return answer.body;
      }
      if (!this.missingRoutes.has(route)) {
        this.missingRoutes.add(route);
        this.reporter.say('W', Code.OutputNotPublished, `Plant link: ${route} gives no values now (${errorText(answer)}): its outputs are not published`);
      }
    } catch {
      // said by the heartbeat
    }
    return undefined;
  }

  private async publishOutputs(): Promise<void> {
    if (!this.plant.isUp()) return;
    const routes = new Set<string>(['/api/link/outputs']);
    for (const o of this.config.outputs) if (o.route) routes.add(o.route);
    const answers = new Map<string, unknown>();
    for (const r of routes) answers.set(r, await this.fetchRoute(r));
    const values = new Map<number, Published>();
    this.config.outputs.forEach((o, i) => {
      if (o.quantity === 'heartbeat' || o.quantity === 'healthy' || o.quantity === 'state') return;
      const raw = o.route ? atPointer(answers.get(o.route), o.pointer ?? '') : modelQuantity(answers.get('/api/link/outputs'), o.quantity!);
      const v = nodeValue(o, raw);
      if (v !== undefined) values.set(i, v);
    });
    await this.plant.write(values);
  }
}

function unprotected(config: LinkConfig, credentials: Credentials | undefined, reporter: Reporter): void {
  if (config.mode !== 'SignAndEncrypt')
    reporter.say('W', Code.Unprotected, `Plant link: the connection is ${config.mode === 'None' ? 'neither signed nor encrypted' : 'signed but not encrypted'}, as the mapping file allows`);
  if (config.anonymous) reporter.say('W', Code.Unprotected, 'Plant link: anonymous session, as the mapping file allows');
  if (credentials?.readableByOthers)
    reporter.say('W', Code.Unprotected, `Plant link: the credentials file ${config.credentials} can be read by others than its owner (chmod 600)`);
}

async function main(): Promise<number> {
  const quiet = process.argv.includes('--quiet');
  const reporter = new Reporter(undefined, quiet);
  let options: Map<string, string>;
  let config: LinkConfig;
  let credentials: Credentials | undefined;
  try {
    options = parseArgs(process.argv.slice(2), ['quiet']);
    if (!options.has('config')) throw new ConfigError(['--config MAPPING.json is needed']);
    config = loadConfig(options.get('config')!);
    if (options.has('endpoint')) config.endpoint = options.get('endpoint')!;
    if (config.credentials) credentials = readCredentials(config.credentials);
  } catch (e) {
    const problems = e instanceof ConfigError ? e.problems : [(e as Error).message];
    for (const p of problems) reporter.say('E', Code.Configuration, `Plant link: ${p}`);
    return configurationStatus;
  }
  const model = new ModelClient(options.get('model') ?? 'http://127.0.0.1:8080/');
  reporter.setForward(async (m) => {
    try {
      return (await model.post('/api/link/report', m)).status === 200;
    } catch {
      return false;
    }
  });
  const pki = options.get('pki') ?? 'link-pki';
  reporter.say('M', Code.Started, `Plant link started: ${config.inputs.length} inputs, ${config.outputs.length} outputs ` +
    `from ${config.file}; plant ${config.endpoint}, model ${model.base}, certificates in ${pki}`);
  unprotected(config, credentials, reporter);
  const gateway = new Gateway(config, model, reporter, pki, credentials);
  gateway.start();
  await new Promise<void>((done) => {
    process.once('SIGINT', done);
    process.once('SIGTERM', done);
  });
  await gateway.stop();
  reporter.say('M', Code.Stopped, 'Plant link stopped');
  await Promise.race([reporter.settled(), new Promise((done) => setTimeout(done, 2000))]);
  return 0;
}

main().then(
  (status) => process.exit(status),
  (e) => {
    console.error(`link: E ${Code.Configuration} Plant link failed: ${(e as Error).stack ?? e}`);
    process.exit(1);
  },
);
