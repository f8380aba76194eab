// The small client of the program's JSON API. State-changing requests carry the per-process
// token that the page fetches from its own origin.

export interface ApiError {
  code: number;
  text: string;
}

/// Per-field refusals of an editor's write.
export interface Refusal {
  errors?: Record<string, string>;
  notes?: Record<string, string>;
}

export class ApiFailure extends Error {
  constructor(
    public status: number,
    public error: ApiError,
    public refusal?: Refusal,
  ) {
    super(error.text);
  }
}

let token: Promise<string> | null = null;

function sessionToken(): Promise<string> {
  if (!token)
    token = fetch('/api/session')
      .then((r) => r.json())
      .then((j: { token: string }) => j.token);
  return token;
}

async function answer<T>(response: Response): Promise<T> {
  const body = await response.json().catch(() => ({}));
  if (!response.ok) {
    const error: ApiError = body.error ?? { code: response.status, text: response.statusText };
    throw new ApiFailure(response.status, error, body.errors ? { errors: body.errors, notes: body.notes } : undefined);
  }
  return body as T;
}

export async function get<T>(path: string): Promise<T> {
  return answer<T>(await fetch(path, { cache: 'no-store' }));
}

export async function post<T>(path: string, body: unknown = {}, keepalive = false): Promise<T> {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Tavora-Token': await sessionToken() },
    body: JSON.stringify(body),
    keepalive,
  });
  return answer<T>(response);
}

/// A state-changing request whose body is a file (a picture): sent as it is, with its type.
export async function postBytes<T>(path: string, body: Blob, type: string): Promise<T> {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': type, 'X-Tavora-Token': await sessionToken() },
    body,
  });
  return answer<T>(response);
}

export interface MenuEntry {
  caption: string;
  text: string;
  hint: string;
  view: number;
  address: string;
}

export interface MenuCategory {
  caption: string;
  text: string;
  entries: MenuEntry[];
}

export interface UiInfo {
  title: string;
  caption: string;
  menu: MenuCategory[];
  castingModes: string[];
  calculationModes: string[];
  timeStepLimits: [number, number];
  language: number;
}

export interface Status {
  running: boolean;
  counter: number;
  cpu: { text: string; level: number };
  output: number;
  /// Liquid pool length of the last analysed output, mm.
  pool: number;
  timeOutput: number;
  messages: number;
  hint: string;
  language: number;
}

export interface Message {
  time: string;
  kind: string;
  code: number;
  text: string;
}
