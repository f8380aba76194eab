import { t } from '../i18n';

/// The help view: the help folder's index.html.
export function Help() {
  return <iframe class="help" title={t('Html manual')} src="/help/index.html" />;
}
