/* The live page and the player pages: a channel list beside one <video>. Written for the
   engine of the client's panes as well (Internet Explorer 11's document mode): ES5 only, no
   promises created, no arrow functions, no let/const, no template strings. */
(function () {
  'use strict';

  var body = document.body;
  var category = body.getAttribute('data-category');
  var storeKey = 'jc.' + body.getAttribute('data-store') + '.' + category;
  var favKey = 'jc.favourites';
  var list = document.getElementById('list');
  var search = document.getElementById('search');
  var empty = document.getElementById('empty');
  var video = document.getElementById('video');
  var message = document.getElementById('message');
  var caption = document.getElementById('caption');
  var schedule = document.getElementById('schedule');

  var channels = [];
  var shown = [];      // channels in list order as they are shown now
  var current = null;  // the channel playing
  var cursor = -1;     // index into shown of the highlighted item
  var hls = null;
  var watchdog = null;
  var favourites = readFavourites();
  var guideNow = {};     // channel id -> {now, next} from /api/now
  var guideMinute = -1;  // the minute the guide was last shown for

  function storeGet(key) {
    try { return window.localStorage.getItem(key); } catch (e) { return null; }
  }
  function storeSet(key, value) {
    try { window.localStorage.setItem(key, value); } catch (e) { /* private mode: not remembered */ }
  }
  function readFavourites() {
    var text = storeGet(favKey), out = {};
    if (!text) return out;
    try {
      var ids = JSON.parse(text);
      for (var i = 0; i < ids.length; i++) out[ids[i]] = true;
    } catch (e) { /* a damaged entry starts afresh */ }
    return out;
  }
  function saveFavourites() {
    var ids = [];
    for (var id in favourites) if (favourites.hasOwnProperty(id)) ids.push(id);
    storeSet(favKey, JSON.stringify(ids));
  }

  function getJson(url, done) {
    var x = new XMLHttpRequest();
    x.open('GET', url, true);
    x.onreadystatechange = function () {
      if (x.readyState !== 4) return;
      var value = null;
      try { value = JSON.parse(x.responseText); } catch (e) { value = null; }
      if (x.status === 200 && value !== null) done(null, value);
      else done((value && value.error) || ('服务器应答 ' + x.status), null);
    };
    x.send(null);
  }

  function text(el, s) {
    el.textContent = s;
  }

  function showMessage(s, offerNext) {
    message.innerHTML = '';
    var line = document.createElement('div');
    text(line, s);
    message.appendChild(line);
    if (offerNext && shown.length > 1) {
      var next = document.createElement('button');
      next.id = 'next';
      text(next, '下一个频道');
      next.onclick = function () { step(1, true); };
      message.appendChild(next);
    }
    message.style.display = 'block';
  }
  function hideMessage() {
    message.style.display = 'none';
    message.innerHTML = '';
  }

  function stop() {
    if (watchdog) { window.clearTimeout(watchdog); watchdog = null; }
    if (hls) { hls.destroy(); hls = null; }
    video.removeAttribute('src');
    try { video.load(); } catch (e) { /* nothing loaded yet */ }
  }

  function fail(reason) {
    if (!current) return;
    var name = current.name;
    stop();
    showMessage('无法播放「' + name + '」：' + reason, true);
  }

  function isHls(url) {
    return /\.m3u8($|\?)/i.test(url);
  }

  function start() {
    var p = video.play();
    // Browsers that refuse sound without a gesture reject the play request: play muted then.
    if (p && typeof p.then === 'function') {
      p.then(null, function () {
        if (!video.muted) { video.muted = true; video.play(); }
      });
    }
  }

  function play(ch) {
    stop();
    hideMessage();
    current = ch;
    storeSet(storeKey, ch.id);
    text(caption, (ch.number ? ch.number + '  ' : '') + ch.name + (ch.group ? '  ·  ' + ch.group : ''));
    markSelected();
    showSchedule();
    // A stream that never starts says so instead of leaving a black box.
    watchdog = window.setTimeout(function () { fail('等待超时，没有收到画面'); }, 15000);
    if (isHls(ch.url) && window.Hls && window.Hls.isSupported()) {
      hls = new window.Hls({ enableWorker: true });
      hls.on(window.Hls.Events.ERROR, function (event, data) {
        if (data.fatal) fail(data.type === window.Hls.ErrorTypes.NETWORK_ERROR ? '网络错误，流无法载入' : '流无法解码');
      });
      hls.loadSource(ch.url);
      hls.attachMedia(video);
      hls.on(window.Hls.Events.MANIFEST_PARSED, start);
    } else if (isHls(ch.url) && !video.canPlayType('application/vnd.apple.mpegurl')) {
      fail('此浏览器不能播放 HLS 流');
    } else {
      video.src = ch.url;
      start();
    }
  }

  video.loop = true;
  video.addEventListener('playing', function () {
    if (watchdog) { window.clearTimeout(watchdog); watchdog = null; }
  });
  video.addEventListener('ended', function () {
    // HLS streams of fixed length loop like the MP4 ones.
    video.currentTime = 0;
    start();
  });
  video.addEventListener('error', function () {
    if (hls || !current || !video.getAttribute('src')) return;
    var code = video.error ? video.error.code : 0;
    fail(code === 2 ? '网络错误，流无法载入' : code === 3 ? '流无法解码' :
         code === 4 ? '地址无法访问或格式不受支持' : '播放中止');
  });

  function matches(ch, words) {
    if (!words) return true;
    return (ch.name + ' ' + ch.group + ' ' + ch.number).toLowerCase().indexOf(words) >= 0;
  }

  function render() {
    var words = search.value.replace(/^\s+|\s+$/g, '').toLowerCase();
    var favs = [], rest = [], i;
    for (i = 0; i < channels.length; i++) {
      if (!matches(channels[i], words)) continue;
      (favourites[channels[i].id] ? favs : rest).push(channels[i]);
    }
    list.innerHTML = '';
    shown = [];
    var lastGroup = null;
    function add(ch, groupLabel) {
      if (groupLabel !== lastGroup) {
        var g = document.createElement('li');
        g.className = 'group';
        text(g, groupLabel || '未分组');
        list.appendChild(g);
        lastGroup = groupLabel;
      }
      var li = document.createElement('li');
      li.className = 'ch';
      li.setAttribute('data-id', ch.id);
      li.setAttribute('data-index', String(shown.length));
      if (ch.logo) {
        var img = document.createElement('img');
        img.src = ch.logo;
        img.alt = '';
        li.appendChild(img);
      }
      var name = document.createElement('span');
      name.className = 'name';
      text(name, ch.name);
      li.appendChild(name);
      var epg = document.createElement('div');
      epg.className = 'epg';
      li.appendChild(epg);
      fillEpg(epg, ch.id);
      var star = document.createElement('span');
      star.className = 'star' + (favourites[ch.id] ? ' on' : '');
      text(star, favourites[ch.id] ? '★' : '☆');
      star.setAttribute('title', '收藏');
      li.appendChild(star);
      list.appendChild(li);
      shown.push(ch);
    }
    for (i = 0; i < favs.length; i++) add(favs[i], '收藏');
    for (i = 0; i < rest.length; i++) add(rest[i], rest[i].group);
    markSelected();
  }

  function markSelected() {
    var items = list.getElementsByTagName('li');
    cursor = -1;
    for (var i = 0; i < items.length; i++) {
      var id = items[i].getAttribute('data-id');
      var on = id !== null && current !== null && id === current.id;
      items[i].className = items[i].className.replace(/\s*selected/g, '') + (on ? ' selected' : '');
      if (on) {
        cursor = Number(items[i].getAttribute('data-index'));
        if (items[i].scrollIntoView && (items[i].offsetTop < list.scrollTop ||
            items[i].offsetTop + items[i].offsetHeight > list.scrollTop + list.clientHeight)) {
          items[i].scrollIntoView(false);
        }
      }
    }
  }

  function step(delta, andPlay) {
    if (!shown.length) return;
    var next = cursor < 0 ? 0 : (cursor + delta + shown.length) % shown.length;
    play(shown[next]);
  }

  list.onclick = function (e) {
    var el = e.target || e.srcElement;
    var star = el.className && String(el.className).indexOf('star') === 0;
    while (el && el !== list && !el.getAttribute('data-id')) el = el.parentNode;
    if (!el || el === list) return;
    var id = el.getAttribute('data-id');
    if (star) {
      if (favourites[id]) delete favourites[id]; else favourites[id] = true;
      saveFavourites();
      render();
      return;
    }
    for (var i = 0; i < channels.length; i++) if (channels[i].id === id) play(channels[i]);
  };

  function onInput() { render(); }
  search.oninput = onInput;
  search.onkeyup = onInput;  // IE's input event misses some edits

  document.onkeydown = function (e) {
    e = e || window.event;
    var key = e.keyCode;
    if (key !== 38 && key !== 40 && key !== 13) return;
    if (!shown.length) return;
    if (key === 13) {
      if (cursor >= 0) play(shown[cursor]);
    } else {
      step(key === 40 ? 1 : -1, true);
    }
    if (e.preventDefault) e.preventDefault();
    return false;
  };


  // ---------------------------------------------------------------- the programme guide
  // Now and next under every channel and the rest of today for the one playing, shown again
  // whenever the clock enters a new minute (checked every two seconds, so a clock that jumps
  // is followed at once).
  function nowSeconds() {
    return Math.floor(Date.now() / 1000);
  }

  function clockText(seconds) {
    var d = new Date(seconds * 1000), h = d.getHours(), m = d.getMinutes();
    return (h < 10 ? '0' : '') + h + ':' + (m < 10 ? '0' : '') + m;
  }

  function fillEpg(epg, id) {
    var g = guideNow[id], at = nowSeconds();
    epg.innerHTML = '';
    if (!g) return;
    var now = g.now && g.now.stop > at ? g.now : null, next = now ? g.next : (g.next && g.next.start <= at ? null : g.next);
    var line = document.createElement('div');
    line.className = 'now';
    text(line, now ? now.title : '暂无节目信息');
    epg.appendChild(line);
    var bar = document.createElement('div');
    bar.className = 'bar';
    var fill = document.createElement('div');
    fill.className = 'fill';
    var part = now ? Math.max(0, Math.min(1, (at - now.start) / (now.stop - now.start))) : 0;
    fill.style.width = (part * 100).toFixed(2) + '%';
    bar.appendChild(fill);
    epg.appendChild(bar);
    if (next) {
      var after = document.createElement('div');
      after.className = 'next';
      text(after, clockText(next.start) + ' ' + next.title);
      epg.appendChild(after);
    }
  }

  function showGuide() {
    var items = list.getElementsByTagName('li');
    for (var i = 0; i < items.length; i++) {
      var id = items[i].getAttribute('data-id');
      var epg = id === null ? null : items[i].getElementsByTagName('div')[0];
      if (epg) fillEpg(epg, id);
    }
  }

  function showSchedule() {
    if (!current) return;
    var ch = current, at = nowSeconds(), end = new Date(at * 1000);
    end.setHours(24, 0, 0, 0);
    getJson('/api/guide?channel=' + encodeURIComponent(ch.id) + '&from=' + at + '&to=' + Math.floor(end.getTime() / 1000),
      function (err, programmes) {
        if (ch !== current) return;
        schedule.innerHTML = '';
        if (err || !programmes) return;
        for (var i = 0; i < programmes.length; i++) {
          var p = programmes[i], row = document.createElement('div'), when = document.createElement('span');
          row.className = 'prog' + (p.start <= at && at < p.stop ? ' on' : '');
          when.className = 'at';
          text(when, clockText(p.start));
          row.appendChild(when);
          row.appendChild(document.createTextNode(p.title));
          schedule.appendChild(row);
        }
      });
  }

  function guideTick() {
    var at = nowSeconds(), minute = Math.floor(at / 60);
    if (minute === guideMinute) return;
    guideMinute = minute;
    getJson('/api/now?at=' + at, function (err, rows) {
      if (err || !rows) return;
      guideNow = {};
      for (var i = 0; i < rows.length; i++) guideNow[rows[i].id] = rows[i];
      showGuide();
    });
    showSchedule();
  }
  window.setInterval(guideTick, 2000);

  function showEmpty(s) {
    text(empty, s);
    empty.style.display = 'block';
  }

  getJson('/api/channels?category=' + encodeURIComponent(category), function (err, data) {
    if (err) { showEmpty('频道列表无法载入：' + err); return; }
    channels = data;
    if (!channels.length) {
      getJson('/api/status', function (err2, status) {
        showEmpty(status && status.problem ? status.problem : '此分类暂无频道');
      });
      return;
    }
    render();
    var last = storeGet(storeKey), pick = shown[0];
    for (var i = 0; i < channels.length; i++) if (channels[i].id === last) pick = channels[i];
    play(pick);
    guideTick();
  });
})();
