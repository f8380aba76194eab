// The link's message codes (the model's message list and log show them) and the one place that
// says a message: on the gateway's output and, when the model answers, in the model's list.

export type Kind = 'M' | 'W' | 'E';

export const Code = {
  Started: 560,
  PlantLost: 561,
  PlantConnected: 562,
  BadStatus: 563,
  OutOfRange: 564,
  Frozen: 565,
  GoodAgain: 566,
  ValueRefused: 567,
  NoOutsideValues: 568,
  OutputNotPublished: 569,
  ModelUnreachable: 570,
  Unprotected: 571,
  Stopped: 572,
  Configuration: 575,
  ServerNotTrusted: 576,
  CertificateCreated: 577,
  ModelAnswers: 578,
} as const;

export interface Message {
  kind: Kind;
  code: number;
  text: string;
}

/// Where a message goes besides the gateway's own output (the model's list).
export type Forward = (message: Message) => Promise<boolean>;

/// Says each message on the gateway's output and forwards it to the model; messages the model
/// could not take wait (the latest 100) and go with the next one it takes. A gateway started by
/// `tavora serve` is quiet: the model's terminal says its warnings and errors, so the gateway says
/// them only when the model does not take them.
export class Reporter {
  private waiting: (Message & { said: boolean })[] = [];
  private forward: Forward | undefined;
  private sending = Promise.resolve();

  constructor(
    private readonly print: (line: string) => void = (l) => console.log(l),
    private readonly quiet = false,
  ) {}

  setForward(forward: Forward): void {
    this.forward = forward;
  }

  say(kind: Kind, code: number, text: string): void {
    const message = { kind, code, text, said: false };
    if (!this.quiet || kind === 'M' || !this.forward) this.tell(message);
    this.waiting.push(message);
    if (this.waiting.length > 100) this.waiting.splice(0, this.waiting.length - 100);
    this.sending = this.sending.then(() => this.flush());
  }

  /// Resolves when every message said so far has been offered to the model.
  settled(): Promise<void> {
    return this.sending;
  }

  private tell(m: Message & { said: boolean }): void {
    if (m.said) return;
    m.said = true;
    this.print(`link: ${m.kind} ${m.code} ${m.text}`);
  }

  private async flush(): Promise<void> {
    if (!this.forward) return;
    while (this.waiting.length > 0) {
      if (!(await this.forward(this.waiting[0]))) {
        for (const m of this.waiting) this.tell(m);
        return;
      }
      this.waiting.shift();
    }
  }
}
