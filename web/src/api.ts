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
  /// The paces a live run can keep: name for the API, caption to show.
  paces: { name: Pace; text: string }[];
  language: number;
}

export type Pace = 'realtime' | 'catchup' | 'fast';

/// How the time loop keeps pace with the wall clock.
export interface PaceStatus {
  /// The settings' pace (of the next start and of the running live run).
  setting: Pace;
  /// What the running loop does now; empty when no simulation runs.
  state: Pace | '';
  /// Simulated seconds per wall-clock second, measured over the last second or more.
  ratio: number;
  /// Seconds the simulated time trails the wall clock in real time.
  lag: number;
  /// More than one output interval behind the wall clock.
  behind: boolean;
  /// Simulated time of the last published output, s.
  simulated: number;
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
  pace: PaceStatus;
}

export interface Message {
  time: string;
  kind: string;
  code: number;
  text: string;
}
