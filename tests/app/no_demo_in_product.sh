#!/usr/bin/env bash
# The product executable carries no demo world: no symbol of the demo service, its household, its
# releases and code-signing root, the simulated Windows host or the local servers they run on.
#   no_demo_in_product.sh <nm> <executable>
set -euo pipefail
nm_tool=$1
product=$2
symbols=$("$nm_tool" -C "$product")
# A stripped or empty table would pass for clean: the product's own root must be there.
if ! grep -q 'mirvalo::RootState::' <<<"$symbols"; then
  echo "no symbols of the product in $product: the check cannot see anything"
  exit 1
fi
found=$(grep -E 'mirvalo::([A-Za-z0-9_]+::)*[A-Za-z0-9_]*(Demo|demo|Simulated|LocalHttp|LocalReply|LocalRequest|MdnsResponder)' \
  <<<"$symbols" || true)
if [[ -n "$found" ]]; then
  echo "the product links demo code; for example:"
  head -20 <<<"$found"
  exit 1
fi
echo "no demo symbol in $product"
