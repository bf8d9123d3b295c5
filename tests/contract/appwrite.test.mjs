// The official Appwrite server SDK for Node, at the version that speaks the 1.4 response format our
// client announces, against the demo stack's backend. Where it and our client differ, both are
// what the published protocol allows, so the backend takes both: the SDK form-encodes queries
// ("+" for a space) where our client percent-encodes, and it acts for a user with the
// X-Appwrite-Session header where our client sends the session cookie.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import sdk from 'node-appwrite';
import { demo, startStack } from './stack.mjs';

const { deployment } = await startStack();
// The SDK's own transport: its responses' headers carry the session cookie (the SDK of this
// version has no account-creation or session calls of its own, so those go through client.call).
const axios = createRequire(createRequire(import.meta.url).resolve('node-appwrite'))('axios');
let lastHeaders = {};
axios.interceptors.response.use((response) => {
  lastHeaders = response.headers;
  return response;
});

const client = new sdk.Client().setEndpoint(deployment.backendEndpoint).setProject(demo.projectId);
const json = { 'content-type': 'application/json' };
const phone = '13900000001';
const email = phone + demo.mailSuffix;
const password = 'contract-pass-1';
let userId = '';

async function signIn() {
  const user = await client.call('post', '/account', json, { userId: 'unique()', email, password, name: phone });
  userId = user.$id;
  const session = await client.call('post', '/account/sessions/email', json, { email, password });
  assert.equal(session.userId, userId);
  const fallback = JSON.parse(lastHeaders['x-fallback-cookies']);
  // A server SDK acts for the user with the session's cookie value.
  client.addHeader('X-Appwrite-Session', fallback[`a_session_${demo.projectId}`]);
}

async function execute(functionId, input, async = false) {
  const e = await new sdk.Functions(client).createExecution(functionId, JSON.stringify(input), async);
  return e;
}

test('account create, e-mail session and get', async () => {
  await signIn();
  const account = new sdk.Account(client);
  const me = await account.get();
  assert.equal(me.$id, userId);
  assert.equal(me.email, email);
  assert.deepEqual(await account.getPrefs(), me.prefs);
  await assert.rejects(
    client.call('post', '/account', json, { userId: 'unique()', email, password, name: phone }),
    (e) => e.code === 409 && e.type === 'user_already_exists',
  );
});

// Every function the app executes, with the input it sends; all but the last two answer the app's
// envelope (the app reads those two by their execution status only).
const functions = [
  ['Init-Request', {}],
  ['System-Message', {}],
  ['Api-Key-Request', { checkHost: true, proxy: '' }],
  ['GPT4-Api-Key-Request', { checkHost: true, proxy: '' }],
  ['New-GPT4-Api-Key-Request', { userLumoCoinVip: 0, userLumoCoin: 0 }],
  ['Full-Lumo-Coin', {}],
  ['Request-Log', { cost: 1, multiple: 1, useGPT4: false }],
  ['New-Request-Log', { cost: 1, multiple: 1, model: 'gpt-5.6-terra', question: 'q', answer: 'a', sessionId: 's' }],
  ['Reward-Lumo-Coin-Page', {}],
  ['Auto-Code-Example-Page', { isRecommend: true }],
  ['Auto-Code-Share', { title: 't', contentUrl: 'http://127.0.0.1/x', mainPrompt: 'p', useModel: 'm', md5: 'd' }],
  ['Aliyun-OSS', {}],
  ['Invite-User-Register', { inviteCode: 'NOSUCH' }],
  [deployment.inviteCodeCheckFunctionId, { inviteCode: 'NOSUCH' }],
  [deployment.redeemFunctionId, { lumoCoinCode: 'XINGYU-WELCOME' }],
  [deployment.smsFunctionId, { phoneNumber: phone }],
  [deployment.changePasswordFunctionId, { email, password }],
];

test('every function the app executes, synchronously and queued', async () => {
  for (const [index, [id, input]] of functions.entries()) {
    const e = await execute(id, { userId, ...input });
    assert.equal(e.status, 'completed', id);
    assert.equal(e.responseStatusCode, 200, id);
    if (index < functions.length - 2) assert.equal(typeof JSON.parse(e.responseBody).code, 'number', id);
  }
  const queued = await execute('System-Message', {}, true);
  assert.equal(queued.status, 'waiting');
  assert.equal(queued.responseBody, '');
  const polled = await new sdk.Functions(client).getExecution('System-Message', queued.$id);
  assert.equal(polled.status, 'completed');
  await assert.rejects(execute('No-Such-Function', {}), (e) => e.code === 404 && e.type === 'function_not_found');
});

test('list and update of every collection the app uses', async () => {
  const db = new sdk.Databases(client);
  const { Query } = sdk;
  const coins = await db.listDocuments(demo.databaseId, 'TEST_COLLECTION_ID_LUMO_COIN', [
    Query.equal('userId', [userId]),
    Query.limit(100),
  ]);
  assert.equal(coins.total, 1);
  const coin = coins.documents[0];
  const updated = await db.updateDocument(demo.databaseId, 'TEST_COLLECTION_ID_LUMO_COIN', coin.$id, {
    lumoCoin: 7,
  });
  assert.equal(updated.lumoCoin, 7);
  const codes = await db.listDocuments(demo.databaseId, 'TEST_COLLECTION_ID_INVITE_CODE', [
    Query.equal('userId', [userId]),
    Query.equal('inviteMaxTimes', [10]),
    Query.orderDesc('$id'),
    Query.offset(0),
  ]);
  assert.equal(codes.total, 1);
  assert.equal(
    (await db.listDocuments(demo.databaseId, 'TEST_COLLECTION_ID_INVITE_CODE', [Query.equal('userId', [userId]), Query.offset(1)]))
      .documents.length,
    0,
  );
  // The app marks the account of a refused model key.
  const accounts = await db.listDocuments(demo.databaseId, 'TEST_COLLECTION_ID_AI_ACCOUNT', [Query.limit(100)]);
  const keyAccount = accounts.documents.find((doc) => doc.apiKeys[0] === demo.modelKey);
  const marked = await db.updateDocument(demo.databaseId, 'TEST_COLLECTION_ID_AI_ACCOUNT', keyAccount.$id, {
    state: -401,
    currentMoney: -1,
  });
  assert.equal(marked.state, -401);
  await assert.rejects(
    db.updateDocument(demo.databaseId, 'TEST_COLLECTION_ID_INVITE_CODE', codes.documents[0].$id, { inviteMaxTimes: 99 }),
    (e) => e.code === 401,
  );
});

test('the 1.3 response format gets the 1.3 execution fields', async () => {
  const old = new sdk.Client().setEndpoint(deployment.backendEndpoint).setProject(demo.projectId);
  old.addHeader('X-Appwrite-Response-Format', '1.0.0');
  const e = await old.call('post', '/functions/Init-Request/executions', json, { data: '', async: false });
  assert.equal(e.statusCode, 200);
  assert.equal(typeof e.response, 'string');
  assert.equal(e.responseBody, undefined);
});

test('deleting the account comes last', async () => {
  const e = await execute(deployment.deleteUserFunctionId, { userId });
  assert.equal(e.status, 'completed');
  await assert.rejects(new sdk.Account(client).get(), (err) => err.code === 401);
});
