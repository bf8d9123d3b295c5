-- 统计
CREATE TABLE IF NOT EXISTS chat_message (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  content TEXT NOT NULL DEFAULT '',
  cost REAL
);
SELECT m.id, COUNT(*) AS n, SUM(cost) / 2.0
FROM chat_message m LEFT JOIN session s ON s.id = m.session_id
WHERE m.content LIKE '%你好%' AND m.id > 10
GROUP BY m.id HAVING n >= 1 ORDER BY n DESC LIMIT 5;
UPDATE chat_message SET cost = NULL WHERE id IN (1, 2, 3);
