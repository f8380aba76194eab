// The user name and password of the plant's OPC UA server, from a file of two lines (user name,
// then password) that only its owner should read. The password is never said anywhere.
import { readFileSync, statSync } from 'node:fs';

export interface Credentials {
  user: string;
  password: string;
  /// the file can be read by others than its owner
  readableByOthers: boolean;
}

export function readCredentials(file: string): Credentials {
  let text: string;
  try {
    text = readFileSync(file, 'utf8');
  } catch (e) {
    throw new Error(`${file}: cannot be read: ${(e as NodeJS.ErrnoException).code ?? (e as Error).message}`);
  }
  const lines = text.split(/\r?\n/).filter((l) => l.length > 0);
  if (lines.length !== 2) throw new Error(`${file}: must hold two lines, the user name and the password`);
  return { user: lines[0], password: lines[1], readableByOthers: (statSync(file).mode & 0o077) !== 0 };
}
