// The official Aliyun OSS SDK for Node against the demo stack's object store, with the temporary
// credentials the backend issues and each header the app sends. The SDK signs with x-oss-date
// and no Date header; the app sends Date: the service takes either. Given an IP endpoint the SDK
// names the bucket in the path, the app in the Host header (the service's virtual-hosted form); the
// store takes the path form from loopback and IP endpoints only.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import OSS from 'ali-oss';
import { demo, startStack } from './stack.mjs';

const { deployment } = await startStack();

// Temporary credentials as the app gets them: a session, then the "Aliyun-OSS" function.
async function issuedCredentials() {
  const appwrite = (path, body, headers = {}) =>
    fetch(`${deployment.backendEndpoint}${path}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Appwrite-Project': demo.projectId, ...headers },
      body: JSON.stringify(body),
    });
  const email = `13900000002${demo.mailSuffix}`;
  const password = 'contract-pass-2';
  assert.equal((await appwrite('/account', { userId: 'unique()', email, password, name: 'oss' })).status, 201);
  const session = await appwrite('/account/sessions/email', { email, password });
  const cookies = session.headers.get('x-fallback-cookies');
  const userId = (await session.json()).userId;
  const execution = await appwrite(
    '/functions/Aliyun-OSS/executions',
    { body: JSON.stringify({ userId }), async: false },
    { 'X-Fallback-Cookies': cookies, 'X-Appwrite-Response-Format': '1.4.0' },
  );
  return JSON.parse((await execution.json()).responseBody).data;
}

const c = await issuedCredentials();
const store = (secret = c.accessKeySecret) =>
  new OSS({
    accessKeyId: c.accessKeyId,
    accessKeySecret: secret,
    stsToken: c.securityToken,
    bucket: c.bucketName,
    endpoint: c.ossEndpoint,
    secure: false,
    retryMax: 0,
  });
// Each header the app sends with an upload.
const appHeaders = (bytes, extra = {}) => ({
  'Content-MD5': createHash('md5').update(bytes).digest('base64'),
  'x-oss-object-acl': 'private',
  'x-oss-storage-class': 'Standard',
  'x-oss-forbid-overwrite': 'false',
  ...extra,
});
const page = Buffer.from('<!DOCTYPE html><title>星屿</title>');

test('a signed upload with the issued credentials, read back from the share host', async () => {
  const key = 'lumo_auto_code_contract/index.html';
  const r = await store().put(key, page, { headers: appHeaders(page), mime: 'text/html' });
  assert.equal(r.res.status, 200);
  assert.match(r.res.headers.etag, /^"[0-9A-F]{32}"$/);
  const shared = await fetch(`${deployment.shareBaseUrl}${key}`);
  assert.equal(shared.status, 200);
  assert.deepEqual(Buffer.from(await shared.arrayBuffer()), page);
});

test('an upload with a callback answers the app server JSON', async () => {
  const r = await store().put('lumo_auto_code_contract/cb.html', page, {
    headers: appHeaders(page),
    callback: { url: 'http://127.0.0.1:9/cb', body: 'object=${object}&uid=${x:uid}', customValue: { uid: 'u1' } },
  });
  assert.equal(r.res.status, 200);
  assert.deepEqual(r.data, { Status: 'OK' });
});

const refusals = [
  ['forbid overwrite of an existing key', { 'x-oss-forbid-overwrite': 'true' }, 409, 'FileAlreadyExists'],
  ['junk ACL', { 'x-oss-object-acl': 'everyone' }, 400, 'InvalidArgument'],
  ['junk storage class', { 'x-oss-storage-class': 'Cheap' }, 400, 'InvalidArgument'],
  ['junk callback', { 'x-oss-callback': 'not base64!' }, 400, 'InvalidArgument'],
  ['callback not JSON', { 'x-oss-callback': Buffer.from('{url').toString('base64') }, 400, 'InvalidArgument'],
];

test('refusals the service makes', async () => {
  for (const [name, extra, status, code] of refusals) {
    await assert.rejects(
      store().put('lumo_auto_code_contract/index.html', page, { headers: appHeaders(page, extra) }),
      (e) => e.status === status && e.code === code,
      name,
    );
  }
  await assert.rejects(
    store('not-the-secret').put('lumo_auto_code_contract/other.html', page, { headers: appHeaders(page) }),
    (e) => e.status === 403 && e.code === 'SignatureDoesNotMatch',
  );
});
