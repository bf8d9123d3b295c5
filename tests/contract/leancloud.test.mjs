// The official LeanCloud storage SDK against the demo stack's fallback store: the configuration
// document the app reads, by query and by id. The SDK signs with X-LC-Sign; the app sends X-LC-Key.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import AV from 'leancloud-storage';
import { demo, startStack } from './stack.mjs';

const { deployment } = await startStack();
AV.init({ appId: demo.fallbackAppId, appKey: demo.fallbackAppKey, serverURL: deployment.fallbackStoreEndpoint });

test('the configuration document, by query and by id', async () => {
  const found = await new AV.Query('LumoInit').equalTo('type', 1).find();
  assert.equal(found.length, 1);
  const config = JSON.parse(found[0].get('InitJson'));
  assert.equal(config.ProjectID, demo.projectId);
  assert.deepEqual(config.ProxyUrlList, [deployment.proxyUrl]);
  const again = await AV.Object.createWithoutData('LumoInit', found[0].id).fetch();
  assert.equal(again.get('InitJson'), found[0].get('InitJson'));
  assert.equal((await new AV.Query('LumoInit').equalTo('type', 2).find()).length, 0);
});

test('a wrong key is refused with the service error', async () => {
  const signed = await fetch(`${deployment.fallbackStoreEndpoint}/1.1/classes/LumoInit`, {
    headers: { 'X-LC-Id': demo.fallbackAppId, 'X-LC-Sign': '0123456789abcdef0123456789abcdef,1700000000000' },
  });
  assert.equal(signed.status, 401);
  assert.deepEqual(await signed.json(), { code: 401, error: 'Unauthorized.' });
});
