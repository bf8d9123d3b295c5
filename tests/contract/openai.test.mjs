// The official OpenAI SDK against the demo stack's model double.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import OpenAI from 'openai';
import { demo, startStack } from './stack.mjs';

const { deployment } = await startStack();
// The app's built-in chat model; the key test's model is a deployment value.
const chatModel = 'gpt-5.6-terra';
const client = (apiKey = demo.modelKey) => new OpenAI({ apiKey, baseURL: `${deployment.proxyUrl}/v1`, maxRetries: 0 });

async function nextShape(shape) {
  const r = await fetch(`${deployment.proxyUrl}/__devstack/next`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ failures: [shape] }),
  });
  assert.equal(r.status, 200);
}

async function streamed(extra = {}) {
  const stream = await client().chat.completions.create({
    model: chatModel,
    messages: [{ role: 'user', content: '你好' }],
    stream: true,
    ...extra,
  });
  const out = { text: '', finish: null, usage: null, chunks: 0 };
  for await (const chunk of stream) {
    ++out.chunks;
    if (chunk.usage) {
      assert.deepEqual(chunk.choices, [], 'the usage chunk carries no choice');
      out.usage = chunk.usage;
    }
    for (const c of chunk.choices) {
      out.text += c.delta?.content ?? '';
      out.finish = c.finish_reason ?? out.finish;
    }
  }
  return out;
}

test('a streamed completion with usage', async () => {
  const s = await streamed({ stream_options: { include_usage: true } });
  assert.ok(s.text.length > 0);
  assert.equal(s.finish, 'stop');
  assert.ok(s.usage.completion_tokens > 0);
  assert.equal(s.usage.total_tokens, s.usage.prompt_tokens + s.usage.completion_tokens);
});

test('keep-alive comments and CRLF line ends read as the plain stream', async () => {
  const plain = await streamed();
  assert.equal(plain.usage, null, 'no usage chunk unless asked for');
  await nextShape({ keepAlive: true, crlf: true });
  assert.equal((await streamed()).text, plain.text);
});

test('a mid-stream error fails the stream, in either spelling', async () => {
  for (const error of [{ spelling: 'compact' }, { spelling: 'spaced' }, { event: true, message: 'overloaded' }]) {
    await nextShape({ error });
    await assert.rejects(streamed(), (e) => e instanceof OpenAI.APIError, JSON.stringify(error));
  }
});

test('the key test accepts the key with the deployment model', async () => {
  const r = await client().completions.create({ model: deployment.keyTestModel, prompt: '\n', max_tokens: 1 });
  assert.equal(typeof r.choices[0].text, 'string');
  assert.equal(typeof r.usage.total_tokens, 'number');
});

test('a retired model is a 404 model_not_found naming it, a wrong key a 401', async () => {
  for (const model of ['text-ada-001', 'gpt-3.5-turbo-0613']) {
    await assert.rejects(client().completions.create({ model, prompt: '\n', max_tokens: 1 }), (e) => {
      assert.ok(e instanceof OpenAI.NotFoundError);
      assert.equal(e.code, 'model_not_found');
      assert.match(e.message, new RegExp(model));
      return true;
    });
  }
  await assert.rejects(
    client('sk-not-issued').chat.completions.create({ model: chatModel, messages: [{ role: 'user', content: 'x' }] }),
    (e) => e instanceof OpenAI.AuthenticationError && e.code === 'invalid_api_key',
  );
  const models = await client().models.list();
  const ids = [];
  for await (const m of models) ids.push(m.id);
  assert.ok(ids.includes(chatModel) && ids.includes(deployment.keyTestModel));
});
