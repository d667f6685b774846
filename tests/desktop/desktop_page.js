// The page side of desktop_probe.cpp: each service in turn, then Report.Done.
(async function() {
  'use strict';
  const report = window.backend.Report;
  const q = window.quorin;
  const heard = (name) => new Promise((resolve) => q.Events.On(name, (...data) => resolve(data)));
  try {
    await q.Clipboard.SetText('页面 ✓ Grüße');
    await report.Line('clipboard: ' + await q.Clipboard.Text());
    await report.Line('xclip: ' + await report.XclipOut());

    const action = heard('quorin:notification:action');
    const id = await q.Notifications.Send({
      title: 'Réunion',
      body: 'à 10 h',
      actions: [{id: 'open', label: 'Ouvrir'}],
    });
    const [actionID, chosen] = await action;
    await report.Line(
        'notification action: ' + chosen + (actionID === id ? ' (its id)' : ' (another id)'));
    await report.Line('server: ' + await report.Notified());

    const item = heard('quorin:tray:menu');
    await q.Tray.Show({
      icon: 'mail-unread',
      tooltip: '✉ 3',
      menu: [{id: 'open', label: 'Ouvrir'}, {separator: true}, {id: 'quit', label: 'Quitter'}],
    });
    await report.Line('tray menu: ' + (await item)[0]);

    await q.Tray.Show({icon: 42}).catch((e) => report.Line('bad icon: ' + e));
  } catch (e) {
    await report.Line('failed: ' + e);
  }
  await report.Done();
})();
