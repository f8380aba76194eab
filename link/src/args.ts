// The command line of the link's programs: "--name value" options and "--flag" switches.
export function parseArgs(argv: string[], flags: string[] = []): Map<string, string> {
  const options = new Map<string, string>();
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (!a.startsWith('--')) throw new Error(`unexpected argument ${a}`);
    const name = a.slice(2);
    if (flags.includes(name)) options.set(name, 'true');
    else if (i + 1 < argv.length) options.set(name, argv[++i]);
    else throw new Error(`${a} needs a value`);
  }
  return options;
}
