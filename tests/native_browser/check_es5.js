// Parses every page script as ES5, the language of Internet Explorer 11's document mode that
// the client's panes render in: scripts given as files, and the inline <script> blocks of the
// HTML pages given. usage: node check_es5.js ACORN_DIR FILE...
'use strict';
const fs = require('fs');
const acorn = require(process.argv[2]);

let failed = 0;
function check(label, source) {
  try {
    acorn.parse(source, { ecmaVersion: 5, sourceType: 'script' });
    console.log('ES5 ok: ' + label);
  } catch (e) {
    failed++;
    console.log('NOT ES5: ' + label + ': ' + e.message);
  }
}
for (const file of process.argv.slice(3)) {
  const text = fs.readFileSync(file, 'utf8');
  if (/\.html?$/.test(file)) {
    const re = /<script\b([^>]*)>([\s\S]*?)<\/script>/gi;
    let m, n = 0;
    while ((m = re.exec(text)) !== null) {
      n++;
      if (!/\bsrc\s*=/.test(m[1])) check(file + ' inline script ' + n, m[2]);
    }
  } else {
    check(file, text);
  }
}
if (failed) {
  console.log(failed + ' script(s) are not ES5');
  process.exit(1);
}
