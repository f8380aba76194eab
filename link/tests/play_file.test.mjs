// The simulator's casting history.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parsePlayFile } from '../dist/play_file.js';

test('rows are timed from the first, empty cells keep, "bad" marks a failed reading', () => {
  const f = parsePlayFile('# a comment\ntime;speed;heat\n10:00:00;1.0;H1\n10:00:30;;H2\n10:01:00;bad;\n', 'h.csv');
  assert.deepEqual(f.columns, ['speed', 'heat']);
  assert.deepEqual(f.rows.map((r) => r.time), [0, 30, 60]);
  assert.deepEqual(f.rows[0].cells.get('speed'), { value: 1 });
  assert.equal(f.rows[1].cells.has('speed'), false);
  assert.deepEqual(f.rows[1].cells.get('heat'), { value: 'H2' });
  assert.deepEqual(f.rows[2].cells.get('speed'), { bad: true });
});

test('a transient file plays as it is: dated times, interpolation marks read', () => {
  const f = parsePlayFile('time,speed:linear,tcast:hold\n2026-12-14 23:59:30,1.0,1560\n2026-12-15 00:00:10,0.7,1555\n', 't.csv');
  assert.deepEqual(f.columns, ['speed', 'tcast']);
  assert.deepEqual(f.rows.map((r) => r.time), [0, 40]);
});

test('a broken history is refused with its line', () => {
  const cases = [
    ['speed,time\n1,0\n', /h.csv:1: the first column must be "time"/],
    ['time,speed\n10,1\n5,1\n', /h.csv:3: time goes back/],
    ['time,speed\nnoon,1\n', /h.csv:2: time "noon"/],
    ['time,speed\n0,1,2\n', /h.csv:2: 3 cells, the header has 2/],
    ['time,speed\n', /needs a header and at least one row/],
  ];
  for (const [text, expected] of cases) assert.throws(() => parsePlayFile(text, 'h.csv'), expected);
});
