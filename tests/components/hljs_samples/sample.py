import os
from typing import List

# 读取文件
@decorator(level=3)
def read_all(paths: List[str], *, limit=10) -> dict:
    """Docstring with 'quotes'."""
    result = {p: open(p).read() for p in paths if os.path.exists(p)}
    lambda_ = lambda x: x ** 2
    return f"{len(result)} files, {limit!r}"

class Reader(object):
    def __init__(self):
        self.x = 0b1010 + 1e-3
        print(None, True, 中文变量)
