// The model's JSON API as the gateway uses it: over HTTP on loopback, with the per-process token
// (taken from /api/session as a page of the same origin does) and the same-origin Origin header
// on every request that changes state.
import { request } from 'node:http';

export interface Answer {
  status: number;
  body: any;
}

export class ModelUnreachable extends Error {}

export class ModelClient {
  private token: string | undefined;
  readonly origin: string;

  constructor(readonly base: string, private readonly timeoutMs = 5000) {
    const url = new URL(base);
    if (url.protocol !== 'http:') throw new Error(`the model's address must be http://…: ${base}`);
    this.origin = url.origin;
  }

  get(path: string): Promise<Answer> {
    return this.send('GET', path);
  }

  /// A POST with the token; a token refused (the model was started again) is fetched anew once.
  async post(path: string, body: unknown): Promise<Answer> {
    if (!this.token) await this.fetchToken();
    let answer = await this.send('POST', path, body);
    if (answer.status === 403 && answer.body?.error?.code === 805) {
      await this.fetchToken();
      answer = await this.send('POST', path, body);
    }
    return answer;
  }

  private async fetchToken(): Promise<void> {
    const answer = await this.send('GET', '/api/session');
    if (answer.status !== 200 || typeof answer.body?.token !== 'string')
      throw new ModelUnreachable(`no session token from ${this.base} (HTTP ${answer.status})`);
    this.token = answer.body.token;
  }

  private send(method: string, path: string, body?: unknown): Promise<Answer> {
    const url = new URL(path, this.base);
    const payload = body === undefined ? undefined : Buffer.from(JSON.stringify(body));
    const headers: Record<string, string> = { Accept: 'application/json' };
    if (method !== 'GET') {
      headers.Origin = this.origin;
      headers['X-Tavora-Token'] = this.token ?? '';
      headers['Content-Type'] = 'application/json';
      headers['Content-Length'] = String(payload?.length ?? 0);
    }
    return new Promise((done, fail) => {
      const req = request(url, { method, headers, timeout: this.timeoutMs }, (res) => {
        const chunks: Buffer[] = [];
        res.on('data', (c: Buffer) => chunks.push(c));
        res.on('end', () => {
          const text = Buffer.concat(chunks).toString('utf8');
          let parsed: unknown = undefined;
          try {
            parsed = text ? JSON.parse(text) : undefined;
          } catch {
            parsed = text;
          }
          done({ status: res.statusCode ?? 0, body: parsed });
        });
        res.on('error', (e) => fail(new ModelUnreachable(e.message)));
      });
      req.on('timeout', () => req.destroy(new Error(`no answer within ${this.timeoutMs / 1000} s`)));
      req.on('error', (e) => fail(new ModelUnreachable(`${this.base}: ${e.message}`)));
      req.end(payload);
    });
  }
}

/// The answer's error text, for messages.
export function errorText(answer: Answer): string {
  return answer.body?.error?.text ?? `HTTP ${answer.status}`;
}
