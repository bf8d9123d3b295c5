// A fresh demo stack for one test file: started on a free block of ports, stopped after the file.
import { spawn, execFileSync } from 'node:child_process';
import { createInterface } from 'node:readline';
import { after } from 'node:test';

// The demo stack's built-in values (the deployment defaults of a development build).
export const demo = {
  projectId: 'xingyudemoproject000',
  databaseId: 'TEST_DATABASE_ID',
  fallbackAppId: 'xingyu-demo-app-id',
  fallbackAppKey: 'xingyu-demo-app-key',
  modelKey: 'sk-xingyu-demo',
  mailSuffix: '$@xingyu.local',
};

export async function startStack() {
  const program = process.env.XINGYU_DEVSTACK;
  if (!program) throw new Error('XINGYU_DEVSTACK names the xingyu-devstack program');
  const child = spawn(program, ['--port-base', '0', '--pace-ms', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const base = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.on('line', (line) => {
      const m = /listening on 127\.0\.0\.1:(\d+)-/.exec(line);
      if (m) resolve(Number(m[1]) - 1);
    });
    child.on('exit', (code) => reject(new Error(`xingyu-devstack exited with ${code}`)));
  });
  after(() => child.kill('SIGTERM'));
  const deployment = JSON.parse(execFileSync(program, ['--port-base', String(base), '--print-deployment']));
  return { base, deployment };
}
